"""A WAV file's chunks as a plain RIFF reader sees them, printed as JSON:
"format" (channels, sampleRate, bits), "info" (the LIST/INFO texts by their
four-letter ids, UTF-8) and "dataMd5" (of the samples)."""
import hashlib
import json
import struct
import sys


def chunks(data, start, end):
    while start + 8 <= end:
        ident, size = struct.unpack_from("<4sI", data, start)
        yield ident.decode("latin-1"), data[start + 8:start + 8 + size]
        start += 8 + size + (size & 1)


def view(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a RIFF WAVE file")
    result = {"format": None, "info": {}, "dataMd5": None}
    for ident, body in chunks(data, 12, len(data)):
        if ident == "fmt ":
            _, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            result["format"] = {"channels": channels, "sampleRate": rate, "bits": bits}
        elif ident == "LIST" and body[:4] == b"INFO":
            for field, text in chunks(body, 4, len(body)):
                result["info"][field] = text.rstrip(b"\0").decode("utf-8")
        elif ident == "data":
            result["dataMd5"] = hashlib.md5(body).hexdigest()
    return result


print(json.dumps(view(sys.argv[1])))

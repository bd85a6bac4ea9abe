"""The ID3v1 and the ID3v2 tag of an MP3 file, each on its own, as mutagen
reads them, printed as JSON: {"id3v1": {...} or null, "id3v2": {...} or null}.
Each has artist, album, title, year (text), comment, track (text) and genre (ID3v1: the
number as text; ID3v2: the frame's first genre as mutagen names it); the
ID3v2 tag also its version ("2.4.0")."""
import json
import sys

import mutagen
import mutagen.id3


def first_text(frames, key):
    frame = frames.get(key)
    return str(frame.text[0]) if frame is not None and frame.text else ""


def comment(frames):
    for key, frame in frames.items():
        if key.startswith("COMM") and frame.desc in ("", "ID3v1 Comment"):
            return frame.text[0] if frame.text else ""
    return ""


def values(frames, genre):
    return {"artist": first_text(frames, "TPE1"), "album": first_text(frames, "TALB"),
            "title": first_text(frames, "TIT2"),
            "year": first_text(frames, "TDRC")[:4] or first_text(frames, "TYER")[:4],
            "comment": comment(frames), "genre": genre, "track": first_text(frames, "TRCK")}


def id3v1(path):
    with open(path, "rb") as f:
        data = f.read()
    frames = mutagen.id3.ParseID3v1(data[-128:]) if len(data) >= 128 else None
    return values(frames, first_text(frames, "TCON")) if frames is not None else None


def id3v2(path):
    try:
        tags = mutagen.id3.ID3(path, load_v1=False)
    except mutagen.MutagenError:
        return None
    genres = tags.getall("TCON")
    frames = {key: tags[key] for key in tags.keys()}
    result = values(frames, genres[0].genres[0] if genres and genres[0].genres else "")
    result["version"] = "%d.%d.%d" % tags.version
    return result


print(json.dumps({"id3v1": id3v1(sys.argv[1]), "id3v2": id3v2(sys.argv[1])}))

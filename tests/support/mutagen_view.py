"""What mutagen reads in an MP3 file, printed as JSON: the stream ("stream":
bit rate in bit/s, sample rate, layer, channels, length in seconds; null when mutagen finds no
MPEG audio) and the six tag values ("tags": null without an ID3 tag)."""
import json
import sys

import mutagen
import mutagen.id3
import mutagen.mp3


def stream(path):
    try:
        info = mutagen.mp3.MP3(path).info
    except mutagen.MutagenError:
        return None
    return {"bitrate": info.bitrate, "sample_rate": info.sample_rate,
            "layer": info.layer, "channels": info.channels, "length": info.length}


def first_text(tags, key):
    frames = tags.getall(key)
    return str(frames[0].text[0]) if frames and frames[0].text else ""


def tag_values(path):
    try:
        tags = mutagen.id3.ID3(path)
    except mutagen.MutagenError:
        return None
    comments = [c for c in tags.getall("COMM") if c.desc == ""]
    genres = tags.getall("TCON")
    return {"artist": first_text(tags, "TPE1"), "album": first_text(tags, "TALB"),
            "title": first_text(tags, "TIT2"), "year": first_text(tags, "TDRC")[:4],
            "comment": comments[0].text[0] if comments and comments[0].text else "",
            "genre": genres[0].genres[0] if genres and genres[0].genres else "",
            "version": tags.version[1]}


print(json.dumps({"stream": stream(sys.argv[1]), "tags": tag_values(sys.argv[1])}))

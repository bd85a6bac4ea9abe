#pragma once

#include <QStringList>

class Mp3Info;

// The tag-export text format: six rows per MP3 file, each a caption with two
// blanks after its colon and the value ("Artist:  Band", ..., "Genre:  Rock"),
// written one line each through the list-file writer.
QStringList tagExportRows(const Mp3Info& info);

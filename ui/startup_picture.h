// The picture the window loads when it opens: "demo.bmp" from the current directory, or the file
// named on the command line (`zonal FILE`).
#pragma once

#include <QStringList>

#include <string>

// The name as given; a relative one resolves against the current directory.
const std::string& StartupPictureName();
void SetStartupPictureName(std::string name);

// Takes FILE from the command line's file arguments (command_line.h): the first of them. Without
// one the name stays as it is.
void TakeStartupPicture(const QStringList& files);

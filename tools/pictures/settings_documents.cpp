// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the settings table into the documents that show it: the manual
// page's ENVIRONMENT rows and the README's table, between their markers.
//
//   settings_documents doc/reelix.6 README.md
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/command_line.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: settings_documents MANPAGE README\n", stderr);
    return 2;
  }
  const struct {
    const char* path;
    const char *begin, *end;
    std::string content;
  } documents[] = {
      {argv[1], reelix::kManSettingsBegin, reelix::kManSettingsEnd, reelix::settingsManText()},
      {argv[2], reelix::kReadmeSettingsBegin, reelix::kReadmeSettingsEnd,
       reelix::settingsReadmeText()},
  };
  for (const auto& d : documents) {
    std::ifstream in(d.path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string document = text.str();
    if (!reelix::putBetweenMarkers(document, d.begin, d.end, d.content)) {
      std::fprintf(stderr, "settings_documents: %s has no settings markers\n", d.path);
      return 1;
    }
    std::ofstream out(d.path, std::ios::binary | std::ios::trunc);
    out << document;
    if (!out.flush()) {
      std::fprintf(stderr, "settings_documents: cannot write %s\n", d.path);
      return 1;
    }
  }
  return 0;
}

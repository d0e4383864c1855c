// Whole-file reads and writes for tests, and the line of a text that holds some texts.
#pragma once

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace kvt::testing {

inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
}

// The first line of a text that holds every one of the texts, or "".
inline std::string lineWith(const std::string& text, std::initializer_list<std::string> texts) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (std::all_of(texts.begin(), texts.end(),
                    [&](const std::string& t) { return line.find(t) != std::string::npos; }))
      return line;
  return "";
}

}  // namespace kvt::testing

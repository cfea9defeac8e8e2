#include "dos/programs.h"

#include <stdexcept>

namespace vex::dos {

void ProgramRegistry::add(std::string marker, ProgramHandler handler) {
  if (marker.empty() || marker.size() > kMaxMarkerLength ||
      marker.find_first_of("\r\n") != std::string::npos) {
    throw std::invalid_argument("program marker must be one non-empty line");
  }
  handlers_[std::move(marker)] = std::move(handler);
}

const ProgramHandler* ProgramRegistry::find(std::string_view fileContent) const {
  const std::size_t end = fileContent.find_first_of("\r\n");
  const std::string_view firstLine = fileContent.substr(0, end);
  const auto found = handlers_.find(firstLine);
  return found == handlers_.end() ? nullptr : &found->second;
}

std::string ProgramRegistry::fileContent(std::string_view marker) {
  return std::string(marker) + "\r\n";
}

}  // namespace vex::dos

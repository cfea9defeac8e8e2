// COPY onto an image drive, as one command does it: every host file named is read and
// written into the image's root, and the image is flushed once at the end.
//   fat_copy IMAGE FILE...
#include <cstdio>
#include <fstream>
#include <vector>

#include "dos/fs/fat/fat_volume.h"

int main(int argc, char** argv) {
  using namespace vex::dos::fat;
  if (argc < 3) {
    std::fprintf(stderr, "usage: fat_copy IMAGE FILE...\n");
    return 2;
  }
  try {
    FatVolume volume(argv[1], ImageFile::Mode::kReadWrite, 'A');
    for (int i = 2; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary | std::ios::ate);
      std::vector<std::uint8_t> data(static_cast<std::size_t>(in.tellg()));
      in.seekg(0);
      in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
      std::string name = argv[i];
      name = name.substr(name.find_last_of('/') + 1);
      volume.writeFile("\\" + name, data);
    }
    volume.flush();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

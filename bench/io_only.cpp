// zelvora_io_only: the file work of one zelvora run without the run's
// computing, to show how much of the run's time its file traffic alone takes.
//
//   zelvora_io_only FOLDER NETWORK COORDINATES
//
// FOLDER holds what a finished run left there. The program takes the sizes of
// those files and then, in FOLDER, writes, reads, erases and renames files of
// the same names and sizes in the order a run does: the input copies into
// "temp.txt" and their imports, the tables written and read back as often as
// the phases write and read them, the map document and the map-service data
// echoed into "temp.txt" and copied out of it, the network file. Bytes are
// moved through 128 KiB buffers; nothing is parsed or formatted. It prints the
// wall time in microseconds. The files it leaves have the run's names and
// sizes but not its contents.
//
// The counts below were read off a run of the benchmark's smallest size with
// strace: the run reads "lines.dbf" four times (parsing, the map document,
// the count of marked records and the network file) and rewrites its marked
// head, the tenth of it that the generated networks give the vertices, reads
// and rewrites "geo.dbf" twice (pack, pairing), and reads "words.dbf" about
// one and a half times. When the coordinates table is too large to be held
// whole, a run also reads it again for every batch of arc ends; that is left
// out, so the replay stays a lower bound.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBuffer = 128 * 1024;  // as cat(1) moves bytes, for the floor
std::vector<char> buffer(kBuffer, 'x');

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "zelvora_io_only: " << what << ": " << std::strerror(errno) << "\n";
  std::exit(1);
}

std::uint64_t size_of(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) fail("cannot find " + name);
  return static_cast<std::uint64_t>(st.st_size);
}

void write_bytes(int fd, std::uint64_t count, const std::string& name) {
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kBuffer));
    const ssize_t w = ::write(fd, buffer.data(), n);
    if (w <= 0) fail("cannot write " + name);
    count -= static_cast<std::uint64_t>(w);
  }
}

// Creates (or empties) `name` and writes `count` bytes into it.
void make(const std::string& name, std::uint64_t count) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail("cannot create " + name);
  write_bytes(fd, count, name);
  ::close(fd);
}

// Writes `count` bytes over the start of the existing file `name`.
void rewrite(const std::string& name, std::uint64_t count) {
  const int fd = ::open(name.c_str(), O_WRONLY);
  if (fd < 0) fail("cannot open " + name);
  write_bytes(fd, count, name);
  ::close(fd);
}

// Reads `name` whole, `times` times over (a fraction reads part of it once more).
void read_file(const std::string& name, double times) {
  const std::uint64_t size = size_of(name);
  auto left = static_cast<std::uint64_t>(static_cast<double>(size) * times);
  while (left > 0) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) fail("cannot open " + name);
    for (;;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBuffer));
      if (n == 0) break;
      const ssize_t r = ::read(fd, buffer.data(), n);
      if (r < 0) fail("cannot read " + name);
      if (r == 0) break;
      left -= static_cast<std::uint64_t>(r);
    }
    ::close(fd);
  }
}

// Copies `from` into a new `to`, as the input copies and the echo copies do.
void copy(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY);
  if (in < 0) fail("cannot open " + from);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) fail("cannot create " + to);
  for (;;) {
    const ssize_t r = ::read(in, buffer.data(), kBuffer);
    if (r < 0) fail("cannot read " + from);
    if (r == 0) break;
    if (::write(out, buffer.data(), static_cast<std::size_t>(r)) != r) fail("cannot write " + to);
  }
  ::close(in);
  ::close(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: zelvora_io_only FOLDER NETWORK COORDINATES\n";
    return 2;
  }
  if (::chdir(argv[1]) != 0) fail(std::string("cannot enter ") + argv[1]);
  const std::string network = argv[2];
  const std::string coordinates = argv[3];
  const std::uint64_t kml = size_of("citycoll.kml");
  const std::uint64_t service = size_of("inp_gps.txt");
  const std::uint64_t pajek = size_of("pajek.net");
  const std::uint64_t lines = size_of("lines.dbf");
  const std::uint64_t geo = size_of("geo.dbf");
  const std::uint64_t words = size_of("words.dbf");
  const std::uint64_t vertices = size_of("vertices.dbf");
  // The run's own files go first, as a run finds none of them from before.
  for (const char* name : {"citycoll.kml", "inp_gps.txt", "pajek.net", "temp.txt", "lines.dbf", "geo.dbf",
                           "words.dbf", "vertices.dbf"}) {
    ::unlink(name);
  }

  const auto start = std::chrono::steady_clock::now();
  // Loading: each input copied into "temp.txt" and imported from there.
  copy(coordinates, "temp.txt");
  read_file("temp.txt", 1);
  make("geo.dbf", geo);
  read_file("geo.dbf", 1);  // pack
  rewrite("geo.dbf", geo);
  ::unlink("temp.txt");
  copy(network, "temp.txt");
  read_file("temp.txt", 1);
  make("lines.dbf", lines);
  // Parsing and pairing.
  read_file("lines.dbf", 1);
  make("words.dbf", words);
  make("vertices.dbf", vertices);
  rewrite("lines.dbf", lines / 10);  // the marked head
  read_file("words.dbf", 1.4);
  read_file("geo.dbf", 1);
  // The map document, its copy and the rename.
  ::unlink("temp.txt");
  make("temp.txt", kml);
  read_file("lines.dbf", 1);
  copy("temp.txt", "citycoll.txt");
  ::rename("citycoll.txt", "citycoll.kml");
  // The map-service data and its copy.
  ::unlink("temp.txt");
  make("temp.txt", service);
  read_file("vertices.dbf", 1);
  copy("temp.txt", "inp_gps.txt");
  // The network file.
  read_file("lines.dbf", 2);
  make("pajek.net", pajek);
  const auto wall = std::chrono::steady_clock::now() - start;
  std::cout << std::chrono::duration_cast<std::chrono::microseconds>(wall).count() << "\n";
  return 0;
}

// zelvora_generate: writes a synthetic network and its coordinates file for
// measuring zelvora on large inputs.
//
//   zelvora_generate V E SEED OUTDIR
//
// writes OUTDIR/bench.net, a Pajek network of V vertices and E arcs, and
// OUTDIR/bench.txt, the geocoded coordinates of its labels in vertex order, as
// zelvora reads them. OUTDIR is created when missing. Both files end their
// lines with CR LF, as Pajek and the geocoder write them on Windows.
//
// The files look like real ones: labels with blanks ("Lyon Old Town 17", at
// most 40 characters), vertex positions derived from longitude and latitude,
// "x_fact"/"y_fact" sizes, quoted coordinate names holding a comma, integer
// arc values 1 to 9. Both endpoints of every arc are drawn uniformly from all
// vertices, so the arcs have no locality a program could lean on.
//
// The output depends only on V, E and SEED: the generator is std::mt19937_64,
// whose sequence the standard fixes, and bounded integers are drawn from it
// here rather than through the library's distributions, whose algorithms
// differ between standard libraries.
//
// Exit status: 0 on success, 2 for bad arguments, 1 when a file cannot be
// created or written (a full disk, say); the message goes to stderr.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::size_t kBufferBytes = std::size_t{8} << 20;
// Room that one formatted line always fits in; the buffer is flushed when less
// than this is left, so each line is formatted straight into the buffer.
constexpr std::size_t kLineRoom = 256;
constexpr std::size_t kMaxLabel = 40;
constexpr std::uint64_t kMaxVertices = 99'999'999;
constexpr std::uint64_t kMaxArcs = 999'999'999'999;

// A file written through one large buffer with plain write(2) calls. A failed
// write is remembered; close() reports it with the system's text.
class BufferedOutput {
 public:
  explicit BufferedOutput(const std::filesystem::path& path)
      : path_(path.string()), buffer_(kBufferBytes) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) error_ = errno;
  }
  ~BufferedOutput() {
    if (fd_ >= 0) ::close(fd_);
  }
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;

  bool ok() const { return error_ == 0; }

  // Space for one line: at least kLineRoom bytes. Call commit() with the end
  // of what was written.
  char* room() {
    if (buffer_.size() - used_ < kLineRoom) flush();
    return buffer_.data() + used_;
  }
  void commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

  // Flushes and closes; prints a message and returns false on any failure.
  bool close() {
    flush();
    if (fd_ >= 0 && ::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    if (error_ != 0) {
      std::cerr << "zelvora_generate: cannot write " << path_ << ": "
                << std::strerror(error_) << "\n";
      return false;
    }
    return true;
  }

 private:
  void flush() {
    const char* data = buffer_.data();
    std::size_t left = used_;
    used_ = 0;
    while (left > 0 && error_ == 0) {
      ssize_t n = ::write(fd_, data, left);
      if (n < 0) {
        if (errno != EINTR) error_ = errno;
        continue;
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
  }

  std::string path_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  int fd_ = -1;
  int error_ = 0;
};

// A uniform integer in [0, n), n > 0, by rejection so that every value is
// equally likely; the same on every compiler.
std::uint64_t draw(std::mt19937_64& rng, std::uint64_t n) {
  const std::uint64_t threshold = (0 - n) % n;  // 2^64 mod n
  for (;;) {
    std::uint64_t r = rng();
    if (r >= threshold) return r % n;
  }
}

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* put_int(char* out, std::uint64_t value) {
  return std::to_chars(out, out + 24, value).ptr;
}

// `value` counted in units of 10^-decimals, written with exactly `decimals`
// digits after the point: put_fixed(out, -37739, 5) gives "-0.37739".
char* put_fixed(char* out, std::int64_t value, int decimals) {
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  if (value < 0) *out++ = '-';
  const std::uint64_t magnitude =
      value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  out = put_int(out, magnitude / scale);
  *out++ = '.';
  std::uint64_t fraction = magnitude % scale;
  for (int i = decimals - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + decimals;
}

// Rounds a / b to the nearest integer, halves away from zero; b > 0.
std::int64_t divide_rounded(std::int64_t a, std::int64_t b) {
  return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

struct City {
  std::string_view name;
  std::string_view country;
  std::int64_t latitude;   // degrees * 10^5
  std::int64_t longitude;  // degrees * 10^5
};

constexpr std::array<City, 48> kCities{{
    {"Lyon", "FR", 4576404, 483515},      {"Vienna", "AT", 4820849, 1637208},
    {"Valencia", "ES", 3946975, -37739},  {"Sevilla", "ES", 3738283, -597317},
    {"Naples", "IT", 4085216, 1426811},   {"Amsterdam", "NL", 5237403, 488969},
    {"Krakow", "PL", 5006143, 1993658},   {"Warsaw", "PL", 5222977, 2101178},
    {"Munich", "DE", 4813743, 1157549},   {"Hamburg", "DE", 5355109, 999368},
    {"Berlin", "DE", 5252437, 1341053},   {"Cologne", "DE", 5093333, 695000},
    {"Frankfurt", "DE", 5011552, 868417}, {"Stuttgart", "DE", 4878232, 917702},
    {"Zurich", "CH", 4736667, 855000},    {"Geneva", "CH", 4620222, 614569},
    {"Milan", "IT", 4546427, 918951},     {"Turin", "IT", 4507049, 768682},
    {"Rome", "IT", 4189193, 1251133},     {"Palermo", "IT", 3811582, 1336146},
    {"Madrid", "ES", 4041650, -370256},   {"Barcelona", "ES", 4138879, 216992},
    {"Lisbon", "PT", 3872509, -913933},   {"Porto", "PT", 4114961, -861099},
    {"Paris", "FR", 4885341, 234880},     {"Marseille", "FR", 4329695, 538107},
    {"Toulouse", "FR", 4360426, 144367},  {"Brussels", "BE", 5085045, 434878},
    {"Antwerp", "BE", 5121989, 440346},   {"Rotterdam", "NL", 5192250, 447917},
    {"London", "GB", 5150853, -12574},    {"Manchester", "GB", 5348095, -223743},
    {"Dublin", "IE", 5333306, -624889},   {"Copenhagen", "DK", 5567594, 1256553},
    {"Stockholm", "SE", 5932938, 1806871}, {"Oslo", "NO", 5991273, 1074609},
    {"Helsinki", "FI", 6016952, 2493545}, {"Prague", "CZ", 5008804, 1442076},
    {"Budapest", "HU", 4749801, 1903991}, {"Bratislava", "SK", 4814816, 1710674},
    {"Ljubljana", "SI", 4605108, 1450513}, {"Zagreb", "HR", 4581444, 1597798},
    {"Belgrade", "RS", 4480401, 2046513}, {"Bucharest", "RO", 4443225, 2610626},
    {"Sofia", "BG", 4269751, 2332415},    {"Athens", "GR", 3798381, 2372750},
    {"Thessaloniki", "GR", 4064028, 2293439}, {"Riga", "LV", 5694600, 2410590},
}};

constexpr std::array<std::string_view, 20> kQuarters{{
    "Centre",      "Old Town",    "Part-Dieu",   "North",       "South",
    "East Side",   "West End",    "Harbour",     "Station",     "University",
    "Riverside",   "Market",      "Castle Hill", "New Town",    "Cathedral",
    "Airport",     "Business Park", "Lakeside",  "Garden City", "Upper Town",
}};

// The furthest a vertex lies from its city's centre, in degrees * 10^5.
constexpr std::int64_t kSpread = 20000;

struct Arguments {
  std::uint64_t vertices = 0;
  std::uint64_t arcs = 0;
  std::uint64_t seed = 0;
  std::filesystem::path folder;
};

bool parse_count(std::string_view text, std::uint64_t& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

bool parse_arguments(int argc, char** argv, Arguments& args) {
  if (argc != 5) return false;
  if (!parse_count(argv[1], args.vertices) || args.vertices == 0 || args.vertices > kMaxVertices) {
    std::cerr << "zelvora_generate: V must be a whole number from 1 to " << kMaxVertices << "\n";
    return false;
  }
  if (!parse_count(argv[2], args.arcs) || args.arcs > kMaxArcs) {
    std::cerr << "zelvora_generate: E must be a whole number from 0 to " << kMaxArcs << "\n";
    return false;
  }
  if (!parse_count(argv[3], args.seed)) {
    std::cerr << "zelvora_generate: SEED must be a whole number\n";
    return false;
  }
  args.folder = argv[4];
  return true;
}

// The label of vertex `number`: city, quarter and the vertex number, or
// without the quarter when that would pass kMaxLabel characters.
char* put_label(char* out, const City& city, std::string_view quarter, std::uint64_t number) {
  char* start = out;
  out = put(out, city.name);
  *out++ = ' ';
  char* after_city = out;
  out = put(out, quarter);
  *out++ = ' ';
  out = put_int(out, number);
  if (static_cast<std::size_t>(out - start) > kMaxLabel) out = put_int(after_city, number);
  return out;
}

// One vertex: its line in the network and its row in the coordinates file.
void write_vertex(std::mt19937_64& rng, std::uint64_t number, BufferedOutput& net,
                  BufferedOutput& coordinates) {
  const City& city = kCities[draw(rng, kCities.size())];
  const std::string_view quarter = kQuarters[draw(rng, kQuarters.size())];
  const auto offset = [&rng] {
    return static_cast<std::int64_t>(draw(rng, 2 * kSpread + 1)) - kSpread;
  };
  const std::int64_t latitude = city.latitude + offset();
  const std::int64_t longitude = city.longitude + offset();
  const std::uint64_t population = 1000 + draw(rng, 3'000'000);

  // Pajek's map positions: x grows eastwards from 0.5 at Greenwich, y grows
  // southwards from 0.5 at the equator, both to four decimals.
  const std::int64_t x = 5000 + divide_rounded(longitude, 3600);
  const std::int64_t y = 5000 - divide_rounded(latitude, 1800);
  // Sizes grow with the logarithm of the population, as a map scale would.
  const auto size = static_cast<std::int64_t>(std::lround(std::log(static_cast<double>(population)) * 29.0));

  char* out = net.room();
  out = put_int(out, number);
  out = put(out, " \"");
  out = put_label(out, city, quarter, number);
  out = put(out, "\" ");
  out = put_fixed(out, x, 4);
  *out++ = ' ';
  out = put_fixed(out, y, 4);
  out = put(out, " 0.5000 x_fact ");
  out = put_fixed(out, size, 2);
  out = put(out, " y_fact ");
  out = put_fixed(out, size, 2);
  out = put(out, "\r\n");
  net.commit(out);

  // The geocoder writes seven decimals; the last two of these are always 0.
  out = coordinates.room();
  out = put_fixed(out, latitude * 100, 7);
  *out++ = ',';
  out = put_fixed(out, longitude * 100, 7);
  out = put(out, ",\"");
  out = put_label(out, city, quarter, number);
  out = put(out, ", ");
  out = put(out, city.country);
  out = put(out, "\",");
  out = put_int(out, population);
  out = put(out, "\r\n");
  coordinates.commit(out);
}

void write_arc(std::mt19937_64& rng, std::uint64_t vertices, BufferedOutput& net) {
  char* out = net.room();
  out = put_int(out, 1 + draw(rng, vertices));
  *out++ = ' ';
  out = put_int(out, 1 + draw(rng, vertices));
  *out++ = ' ';
  out = put_int(out, 1 + draw(rng, 9));
  out = put(out, "\r\n");
  net.commit(out);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!parse_arguments(argc, argv, args)) {
    std::cerr << "usage: zelvora_generate V E SEED OUTDIR\n"
                 "  writes OUTDIR/bench.net (V vertices, E arcs) and OUTDIR/bench.txt\n";
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(args.folder, error);
  if (error) {
    std::cerr << "zelvora_generate: cannot create " << args.folder.string() << ": "
              << error.message() << "\n";
    return 1;
  }

  BufferedOutput net(args.folder / "bench.net");
  BufferedOutput coordinates(args.folder / "bench.txt");
  if (!net.ok() || !coordinates.ok()) {
    // close() prints the reason for whichever could not be created.
    net.close();
    coordinates.close();
    return 1;
  }

  std::mt19937_64 rng(args.seed);
  char* out = net.room();
  out = put(out, "*Vertices ");
  out = put_int(out, args.vertices);
  out = put(out, "\r\n");
  net.commit(out);
  coordinates.commit(put(coordinates.room(), "latitude,longitude,name,desc\r\n"));

  for (std::uint64_t v = 1; v <= args.vertices; ++v) write_vertex(rng, v, net, coordinates);
  net.commit(put(net.room(), "*Arcs\r\n"));
  for (std::uint64_t e = 0; e < args.arcs; ++e) write_arc(rng, args.vertices, net);

  const bool net_ok = net.close();
  const bool coordinates_ok = coordinates.close();
  return net_ok && coordinates_ok ? 0 : 1;
}

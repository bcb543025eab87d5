// Writes small Windows bitmap files for the picture fuzzer to start from: 1, 4, 8, 24 and 32
// bits a pixel, bottom-up and top-down, and run-length encoded 4- and 8-bit ones.
// Usage: make-bitmap-seeds OUTPUT_FOLDER
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, std::uint16_t value)
{
    out.push_back(value & 0xFF);
    out.push_back(value >> 8);
}

void put32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((value >> (8 * i)) & 0xFF);
}

enum Compression : std::uint32_t
{
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
};

// A whole file: the 14-byte file header, a 40-byte info header, the palette, the pixels.
Bytes bitmap(int width, int height, int bits, Compression compression, const Bytes& pixels)
{
    const int colours = bits <= 8 ? 1 << bits : 0;
    Bytes palette;
    for (int i = 0; i < colours; ++i) {
        palette.push_back(static_cast<std::uint8_t>(i * 37));  // blue
        palette.push_back(static_cast<std::uint8_t>(i * 91));  // green
        palette.push_back(static_cast<std::uint8_t>(255 - i)); // red
        palette.push_back(0);
    }
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size());
    Bytes file = {'B', 'M'};
    put32(file, offset + static_cast<std::uint32_t>(pixels.size()));
    put32(file, 0);
    put32(file, offset);
    put32(file, 40);
    put32(file, static_cast<std::uint32_t>(width));
    put32(file, static_cast<std::uint32_t>(height)); // negative: top-down
    put16(file, 1);
    put16(file, static_cast<std::uint16_t>(bits));
    put32(file, compression);
    put32(file, static_cast<std::uint32_t>(pixels.size()));
    put32(file, 2835);
    put32(file, 2835);
    put32(file, static_cast<std::uint32_t>(colours));
    put32(file, 0);
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Uncompressed rows of `width` pixels of `bits` each, padded to four bytes.
Bytes rows(int width, int height, int bits)
{
    const int rowBytes = (width * bits + 31) / 32 * 4;
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < rowBytes; ++i)
            pixels.push_back(static_cast<std::uint8_t>((y * 29 + i * 53) & 0xFF));
    }
    return pixels;
}

bool write(const std::string& folder, const std::string& name, const Bytes& file)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-bitmap-seeds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    for (const int bits : {1, 4, 8, 24, 32}) {
        ok = write(folder, "bottom-up-" + std::to_string(bits) + ".bmp",
                   bitmap(7, 5, bits, kRgb, rows(7, 5, bits))) &&
             ok;
        ok = write(folder, "top-down-" + std::to_string(bits) + ".bmp",
                   bitmap(7, -5, bits, kRgb, rows(7, 5, bits))) &&
             ok;
    }
    // Runs (count, index), an absolute run (0, count, indices...), end of line, end of bitmap.
    const Bytes rle8 = {3, 1, 2, 7, 0, 3, 4, 5, 6, 0, 2, 9, 0, 0, 5, 2, 0, 1};
    ok = write(folder, "rle8.bmp", bitmap(7, 2, 8, kRle8, rle8)) && ok;
    const Bytes rle4 = {4, 0x12, 3, 0x34, 0, 0, 7, 0x56, 0, 1};
    ok = write(folder, "rle4.bmp", bitmap(7, 2, 4, kRle4, rle4)) && ok;
    return ok ? 0 : 1;
}

// A stand-in for libFuzzer where the compiler has none: runs every input
// named on the command line (files, or directories of files), then as many
// random mutations of each as --mutations=N asks (bytes changed, inserted,
// removed, the input cut), from a fixed seed so that a run can be repeated.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Mutate(std::vector<std::uint8_t>& input, std::mt19937& random) {
    int changes = 1 + int(random() % 8);
    for (int i = 0; i < changes; ++i) {
        std::size_t at = input.empty() ? 0 : random() % input.size();
        switch (random() % 5) {
            case 0:
            case 1:
                if (!input.empty()) input[at] = std::uint8_t(random());
                break;
            case 2:
                if (!input.empty()) input[at] ^= std::uint8_t(1u << (random() % 8));
                break;
            case 3:
                input.insert(input.begin() + std::ptrdiff_t(at), std::uint8_t(random()));
                break;
            case 4:
                if (!input.empty()) input.erase(input.begin() + std::ptrdiff_t(at));
                break;
        }
    }
    if (random() % 16 == 0 && !input.empty()) input.resize(random() % input.size());
}

}  // namespace

int main(int argc, char** argv) {
    long mutations = 0;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--mutations=", 0) == 0) {
            mutations = std::strtol(a.c_str() + 12, nullptr, 10);
        } else if (std::filesystem::is_directory(a)) {
            for (const auto& e : std::filesystem::directory_iterator(a))
                if (e.is_regular_file()) inputs.push_back(e.path());
        } else {
            inputs.push_back(a);
        }
    }
    std::mt19937 random(20261220);
    long runs = 0;
    for (const auto& path : inputs) {
        std::vector<std::uint8_t> seed = Read(path);
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        ++runs;
        for (long m = 0; m < mutations; ++m) {
            std::vector<std::uint8_t> input = seed;
            Mutate(input, random);
            LLVMFuzzerTestOneInput(input.data(), input.size());
            ++runs;
        }
    }
    std::printf("%ld inputs run\n", runs);
    return inputs.empty() ? 1 : 0;
}

// Placeholder headless runner: replaced by the real one.
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    std::cout << "Prowl headless runner (placeholder)\n";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") {
            std::cout << "usage: prowl [--headless] [--data-dir DIR] [--help]\n";
            return 0;
        }
        if (arg == "--data-dir" && i + 1 < argc) {
            std::cout << "arg: --data-dir " << argv[++i] << '\n';
        } else {
            std::cout << "arg: " << arg << '\n';
        }
    }
    return 0;
}

// zorva-pictures: turns the text pictures in res/pictures/ into the .bmp and
// .ico files that the resource compiler takes. Runs on the build host.

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "picture.h"

namespace {

const char kUsage[] =
    "usage: zorva-pictures bmp|ico|ppm IN.pic OUT\n"
    "       zorva-pictures press [--latched] IN.pic OUT.pic";

// Both separators count: "res/a.pic" and "res\a.pic" give "a.pic", and a path with neither comes
// back whole.
std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty file comes back as an empty string, which parsePicture then rejects for its missing
// first line.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw zorva_pictures::InputError(path + ": error: cannot open for reading");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw zorva_pictures::InputError(path + ": error: read failed");
    return text.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    {
        // The inner block closes the stream before the remove below, since Windows refuses to
        // delete an open file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // Flushing inside the condition brings out a full disk here; left to the destructor, that
        // error would be lost.
        if (out && out.write(bytes.data(), std::streamsize(bytes.size())) && out.flush())
            return;
    }
    // A half-written picture must not look up to date to the build.
    std::remove(path.c_str());
    throw zorva_pictures::InputError(path + ": error: cannot write");
}

int run(const std::vector<std::string>& args)
{
    using namespace zorva_pictures;
    // The output is opened only after parsing and encoding succeed, so a bad input leaves an
    // earlier output untouched.
    if (args.size() == 3 && (args[0] == "bmp" || args[0] == "ico" || args[0] == "ppm")) {
        const Picture picture = parsePicture(readFile(args[1]), args[1]);
        std::vector<uint8_t> bytes = args[0] == "bmp" ? encodeBmp(picture)
                                     : args[0] == "ico" ? encodeIco(picture)
                                                        : encodePpm(picture);
        writeFile(args[2], std::string(bytes.begin(), bytes.end()));
        return 0;
    }
    const bool latched = args.size() == 4 && args[1] == "--latched";
    if (!args.empty() && args[0] == "press" && (args.size() == 3 || latched)) {
        // Counting from the end fits both forms: index 1 without --latched, index 2 with it.
        const std::string& in = args[args.size() - 2];
        const Picture pressed = pressButton(parsePicture(readFile(in), in), latched);
        // Only base names go into the recorded command, so the output text does not depend on the
        // directory of the build.
        const std::string how = std::string("zorva-pictures press ") + (latched ? "--latched " : "");
        writeFile(args.back(), formatPicture(pressed, {
            (latched ? "Latched-in" : "Pressed") + std::string(" partner of ") + baseName(in) + ".",
            "Made by `" + how + baseName(in) + " " + baseName(args.back()) + "`:",
            "edit that file and make this one again.",
        }));
        return 0;
    }
    std::cerr << kUsage << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const zorva_pictures::InputError& e) {
        // An InputError already names its file, so it is printed as it stands; other exceptions
        // get the program name in front. Both end in status 1, apart from 2 for bad usage.
        std::cerr << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "zorva-pictures: error: " << e.what() << "\n";
    }
    return 1;
}

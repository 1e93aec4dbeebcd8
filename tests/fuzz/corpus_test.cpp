// Every input kept in a fuzz target's corpus folder, replayed through that
// target's check: the crashes the fuzzers found stay fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/engine_check.h"
#include "tests/fuzz/settings_check.h"
#include "tests/fuzz/zip_check.h"

namespace {

namespace fs = std::filesystem;

// Takes the plain files of one target's folder, without going into subfolders. They are sorted
// because a directory iterator promises no order, and failures should come in the same order on
// each run.
std::vector<fs::path> corpusOf(const std::string& target)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(ZORVA_CORPUS_DIR) / target)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> contentOf(const fs::path& file)
{
    // Binary mode, so that line ends and other bytes reach the check as they are on disk.
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The check returns "" when an input passes, or else a sentence, which EXPECT_EQ prints beside the
// file name.
void replay(const std::string& target, std::string (*check)(const uint8_t*, size_t))
{
    const std::vector<fs::path> files = corpusOf(target);
    // Without this an empty folder would pass, the loop below having checked nothing.
    ASSERT_FALSE(files.empty()) << "no inputs in " << ZORVA_CORPUS_DIR << "/" << target;
    for (const fs::path& file : files) {
        const std::vector<uint8_t> bytes = contentOf(file);
        EXPECT_EQ(check(bytes.data(), bytes.size()), "") << file.filename().string();
    }
}

TEST(FuzzCorpus, EveryEngineInputPassesTheEngineCheck) { replay("engine", engineFault); }

TEST(FuzzCorpus, EverySettingsInputPassesTheRoundTrip) { replay("settings", settingsRoundTripFault); }

TEST(FuzzCorpus, EveryZipInputPassesTheZipCheck) { replay("zip", zipFault); }

} // namespace

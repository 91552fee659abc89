/*
 * Checks TValueFile, which opens a path only if it is a regular file and gives its lines as a
 * text-mode stream would. CR LF reads as LF, a lone CR is dropped, Ctrl-Z ends the data, and a
 * line longer than 127 bytes comes in pieces. Each test writes its bytes into a fresh directory
 * under /tmp, which TearDown removes. ReadLine returns false once the data ends, and Rewind reads
 * the still-open file from its start again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "node/ValueFile.h"

namespace fs = std::filesystem;

namespace {

class ValueFileTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/valuefile-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so the template must be a writable array and not a
        // string literal.
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& bytes, const char* name = "values.txt") {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Every line the file gives until its data ends.
    static std::vector<std::string> ReadAll(node::TValueFile& f) {
        std::vector<std::string> lines;
        std::string line;
        while (f.ReadLine(line) && lines.size() < 100) lines.push_back(line);
        return lines;
    }

    fs::path dir_;
};

TEST_F(ValueFileTest, LinesAsATextModeStreamGivesThem) {
    // line300 comes as 127, 127 and 46 characters, with the LF kept on the last piece. line127
    // fills one piece exactly, so its LF comes alone as "\n".
    const std::string line300(300, '7');
    const std::string line127(127, '5');
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF", "12.5\n13.0\n", {"12.5\n", "13.0\n"}},
        {"CR LF reads as LF", "12.5\r\n13.0\r\n", {"12.5\n", "13.0\n"}},
        {"CR alone joins lines", "1\r2\r3\r", {"123"}},
        {"no final LF", "1\n2", {"1\n", "2"}},
        {"blank lines are lines", "\n\n5\n", {"\n", "\n", "5\n"}},
        {"Ctrl-Z ends the data",
         "1\n2\x1a"
         "3\n4\n",
         {"1\n", "2"}},
        {"Ctrl-Z first",
         "\x1a"
         "1\n",
         {}},
        {"empty file", "", {}},
        {"300 bytes in three pieces",
         line300 + "\n",
         {line300.substr(0, 127), line300.substr(127, 127), line300.substr(254) + "\n"}},
        {"127 bytes then a bare line end", line127 + "\n9\n", {line127, "\n", "9\n"}},
        {"CRs do not count towards a piece", std::string(127, '\r') + "1\n", {"1\n"}},
    };
    for (const auto& c : cases) {
        auto f = node::TValueFile::Open(Write(c.bytes));
        ASSERT_TRUE(f) << c.what;
        EXPECT_EQ(ReadAll(*f), c.lines) << c.what;
    }
}

TEST_F(ValueFileTest, RewindReadsFromTheStartAgainUpToCtrlZ) {
    auto f =
        node::TValueFile::Open(Write("1\n2\x1a"
                                     "3\n"));
    ASSERT_TRUE(f);
    // Two lines are "1\n" and "2"; the Ctrl-Z cuts off "3\n".
    EXPECT_EQ(ReadAll(*f).size(), 2u);
    f->Rewind();
    EXPECT_EQ(ReadAll(*f), (std::vector<std::string>{"1\n", "2"}));
}

TEST_F(ValueFileTest, OnlyARegularFileOpens) {
    const std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // An empty path, a missing file, a directory, a FIFO and a device file all give no file.
    for (const std::string& path : {std::string(), (dir_ / "missing.txt").string(), dir_.string(),
                                    fifo, std::string("/dev/null")})
        EXPECT_FALSE(node::TValueFile::Open(path)) << "'" << path << "'";
}

TEST_F(ValueFileTest, FileChangedWhilePlaying) {
    const std::string path = Write("1\n2\n3\n");
    auto f = node::TValueFile::Open(path);
    std::string line;
    ASSERT_TRUE(f->ReadLine(line));

    // Truncated under the reader: what it had buffered may still come, then
    // its data ends, and a rewind finds nothing.
    std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
    // At most three reads, the number of lines the file held, use up whatever was buffered before
    // the truncation.
    for (int i = 0; i < 3 && f->ReadLine(line); ++i) {
    }
    EXPECT_FALSE(f->ReadLine(line));
    f->Rewind();
    EXPECT_FALSE(f->ReadLine(line));

    // Grown again: the reading goes on.
    std::ofstream(path, std::ios::binary | std::ios::app) << "4\n";
    f->Rewind();
    EXPECT_TRUE(f->ReadLine(line));
    EXPECT_EQ(line, "4\n");

    // Deleted and replaced: the open file is still the old one.
    fs::remove(path);
    Write("99\n");
    f->Rewind();
    EXPECT_TRUE(f->ReadLine(line));
    // The handle still reads the removed file's "4\n", not the "99\n" of the file written in its
    // place.
    EXPECT_EQ(line, "4\n");
}

}  // namespace

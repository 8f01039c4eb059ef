// Option -e: the dialogue, the matching rule, the overwrite refusal and
// every way the copy can fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support.h"

using namespace test;

namespace {

// Everything the run shows up to the end of the search line.
std::string searched(const std::string &file, const std::string &name)
{
    return EXTRACT_QUESTIONS + searching(file, name);
}

std::string extracted(const std::string &file, const std::string &name, const std::string &raw)
{
    return searched(file, name) + FOUND + test::extracted(raw);
}

std::string not_found(const std::string &file, const std::string &name)
{
    return searched(file, name) + test::not_found(name);
}

TEST(Extract, CopiesTheLumpByteForByte)
{
    for (std::size_t size : {0u, 1u, 32768u, 32769u, 65536u, 100000u}) {
        scratch dir;
        std::string data = pattern(size);
        std::string bytes = wad("IWAD", {{"FIRST", "ab"}, {"DATA", data}, {"AFTER", "zz"}});
        dir.write("GAME.WAD", bytes);
        result r = run({"game.wad", "-e"}, {dir.path(), "out.raw\ndata\n"});
        EXPECT_EQ(r.out, extracted("GAME.WAD", "DATA", "out.raw")) << size;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.read("out.raw"), data) << size;
        EXPECT_EQ(dir.read("GAME.WAD"), bytes);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"GAME.WAD", "out.raw"}));
    }
}

TEST(Extract, MatchingRule)
{
    scratch dir;
    std::string bytes = wad("PWAD", {{"things", "lower"},
                                     {"THINGS", "things"},
                                     {"LINEDEFS", "linedefs"},
                                     {"", "empty"},
                                     {"DUP", "first dup"},
                                     {"DUP", "second dup"},
                                     {std::string("AB\0CD", 5), "ab"},
                                     {"A B", "space"},
                                     {"\xe9T\xc9", "high"},
                                     {"LAST", "last"}});
    dir.write("M.WAD", bytes);
    const struct {
        std::string typed, shown;
        std::optional<std::string> data;  // none: not found
    } cases[] = {
        {"things", "THINGS", "things"},
        {"Things", "THINGS", "things"},
        {"linedefs", "LINEDEFS", "linedefs"},
        {"LINEDEFSX", "LINEDEFSX", "linedefs"},
        {"LINEDEFS ", "LINEDEFS ", "linedefs"},
        {"LINEDEF", "LINEDEF",std::nullopt},
        {"", "", "empty"},
        {" THINGS", " THINGS",std::nullopt},
        {"THINGS ", "THINGS ",std::nullopt},
        {"dup", "DUP", "first dup"},
        {"ab", "AB", "ab"},
        {"ABCD", "ABCD",std::nullopt},
        {"a b", "A B", "space"},
        {"\xe9t\xc9", "\xe9T\xc9", "high"},
        {"last", "LAST", "last"},
        {"MISSING", "MISSING",std::nullopt},
    };
    for (const auto &c : cases) {
        result r = run({"M.WAD", "-e"}, {dir.path(), "out.raw\n" + c.typed + "\n"});
        if (!c.data) {
            EXPECT_EQ(r.out, not_found("M.WAD", c.shown)) << "'" << c.typed << "'";
            EXPECT_EQ(r.status, 255);
            EXPECT_FALSE(dir.exists("out.raw")) << c.typed;
        } else {
            EXPECT_EQ(r.out, extracted("M.WAD", c.shown, "out.raw")) << "'" << c.typed << "'";
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(dir.read("out.raw"), *c.data) << "'" << c.typed << "'";
            unlink(dir.at("out.raw").c_str());
        }
    }
    EXPECT_EQ(dir.read("M.WAD"), bytes);
}

TEST(Extract, SearchEndsAtAnEmptyOrUnreadableDirectory)
{
    const struct {
        const char *what;
        std::string bytes;
        std::string typed;
    } cases[] = {
        {"no entries", header("PWAD", 0, 12), ""},
        {"exactly IWAD", "IWAD", ""},
        {"a huge count in a tiny file", header("PWAD", 0xffffffffu, 12) + entry(0, 4, "ONE"), "TWO"},
        {"an entry behind the count", header("PWAD", 1, 12) + entry(0, 4, "ONE") + entry(0, 4, "TWO"), "TWO"},
        {"a directory beyond the end", header("PWAD", 5, 1u << 30), ""},
        // Part of an entry is there; it would match if its old bytes were kept.
        {"a cut entry", header("PWAD", 2, 12) + entry(0, 4, "ONE") + entry(0, 4, "ONE").substr(0, 10), ""},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("D.WAD", c.bytes);
        result r = run({"D.WAD", "-e"}, {dir.path(), "out.raw\n" + c.typed + "\n"});
        EXPECT_EQ(r.out, not_found("D.WAD", c.typed)) << c.what;
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"D.WAD"}) << c.what;
    }
}

// Every name in `same` leads to Game.wad, the input; none may be created.
void expect_input_refused(const scratch &dir, const std::vector<std::string> &same)
{
    const std::string bytes = dir.read("Game.wad");
    const std::vector<std::string> names = dir.names();
    for (const std::string &raw : same) {
        result r = run({"Game.wad", "-e"}, {dir.path(), raw + "\nDATA\n"});
        EXPECT_EQ(r.out, searched("GAME.WAD", "DATA") + FOUND + CANNOT_OVERWRITE)
            << raw;
        EXPECT_EQ(r.status, 255);

        r = run({"Game.wad", "-e"}, {dir.path(), raw + "\nNOPE\n"});
        EXPECT_EQ(r.out, not_found("GAME.WAD", "NOPE")) << raw;
    }
    EXPECT_EQ(dir.read("Game.wad"), bytes);
    EXPECT_EQ(dir.names(), names);
}

TEST(Extract, RefusesToOverwriteTheInputOnlyAfterAMatch)
{
    scratch dir;
    dir.write("Game.wad", wad("PWAD", {{"DATA", "payload"}}));
    ASSERT_EQ(link(dir.at("Game.wad").c_str(), dir.at("hard.wad").c_str()), 0);
    expect_input_refused(dir, {"GAME.WAD", "game.wad", "Game.wad", "./Game.wad", dir.at("Game.wad"), "hard.wad",
                               "../" + dir.path().substr(dir.path().rfind('/') + 1) + "/Game.wad"});
}

// A WAD the user may read but not write is still known by its name for
// the input: the file to create could never be opened to tell.
TEST(Extract, RefusesToOverwriteAReadOnlyInputByAnotherName)
{
    POSIX_ONLY("permission bits and other users");
    scratch dir;
    const std::string bytes = wad("PWAD", {{"DATA", "payload"}});
    dir.write("Game.wad", bytes);
    chmod(dir.at("Game.wad").c_str(), 0444);
    run_options options{dir.path(), "./Game.wad\nDATA\n"};
    options.wrapper = as_unprivileged_user(dir.path());
    result r = run({"Game.wad", "-e"}, options);
    EXPECT_EQ(r.out, searched("GAME.WAD", "DATA") + FOUND + CANNOT_OVERWRITE);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(dir.read("Game.wad"), bytes);
}

TEST(Extract, RefusesToOverwriteTheInputThroughASymbolicLink)
{
    POSIX_ONLY("symbolic links");
    scratch dir;
    dir.write("Game.wad", wad("PWAD", {{"DATA", "payload"}}));
    ASSERT_EQ(symlink("Game.wad", dir.at("link.wad").c_str()), 0);
    expect_input_refused(dir, {"link.wad"});
}

// An overlay file system shows a file of its lower folder under another
// device, with the same inode, size and time: the lower path still leads
// to the input. Through an overlay, the merged file is the lower one under
// another device: neither -e nor -n may write it by the lower name, nor a
// listing append to it. The lower layer is the scratch folder's; `set_up`
// mounts the overlay at "merged" in a namespace of the run's own, made by
// unshare with `flags`. Where only the bytes tell (`by_bytes`), standard
// error says so. False when the overlay cannot be mounted.
bool expect_overlay_refused(const std::string &flags, const std::string &set_up, bool by_bytes = false)
{
    scratch dir;
    for (const char *folder : {"lower", "upper", "work", "merged"})
        EXPECT_EQ(mkdir(dir.at(folder).c_str(), 0755), 0);
    const std::string bytes = wad("PWAD", {{"DATA", "payload"}});
    dir.write("lower/x.wad", bytes);
    dir.write("lower/x.raw", "raw bytes of a lump");
    if (std::system(("cd '" + dir.path() + "' && unshare " + flags + " sh -c '" + set_up + "' >/dev/null 2>&1").c_str()) !=
        0)
        return false;
    const struct {
        std::vector<std::string> args;
        std::string answers, redirections, refused, err;
    } cases[] = {
        {{"merged/x.wad", "-e"}, "lower/x.wad\nDATA\n", "",
         searched("MERGED/X.WAD", "DATA") + FOUND + CANNOT_OVERWRITE, by_bytes ? holds_input_bytes("lower/x.wad") : ""},
        {{"merged/x.raw", "-n"}, "lower/x.raw\nDATA\n", "", CREATE_FIRST_QUESTION + CANNOT_OVERWRITE,
         by_bytes ? holds_input_bytes("lower/x.raw") : ""},
        {{"merged/x.wad", "-l"}, "", ">>lower/x.wad", "",
         by_bytes ? standard_output_holds_input("MERGED/X.WAD") : input_is_standard_output("MERGED/X.WAD")},
    };
    for (const auto &c : cases) {
        const std::string what = c.args[0] + " " + c.args[1];
        run_options options{dir.path(), c.answers};
        options.wrapper = {"unshare", flags, "sh", "-c", set_up + " && exec \"$@\"", "sh"};
        options.redirections = c.redirections;
        result r = run(c.args, options);
        EXPECT_EQ(r.out, c.refused) << what;
        EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(r.status, 255) << what;
    }
    EXPECT_EQ(dir.read("lower/x.wad"), bytes);
    EXPECT_EQ(dir.read("lower/x.raw"), "raw bytes of a lump");
    return true;
}

TEST(Extract, RefusesToOverwriteTheInputSeenThroughAnOverlay)
{
    POSIX_ONLY("an overlay file system");
    if (!expect_overlay_refused("-rm", "mount -t overlay overlay -o lowerdir=lower,upperdir=upper,workdir=work merged"))
        GTEST_SKIP() << "no overlay mount in a namespace of its own here";
}

// With xino=on, where the layers lie on two file systems, the merged file
// has another inode number too: the lower one's with high bits set.
TEST(Extract, RefusesToOverwriteTheInputSeenThroughAnOverlayWithXino)
{
    POSIX_ONLY("an overlay file system");
    if (!expect_overlay_refused("-rm", "mount -t tmpfs tmpfs upper && mkdir upper/u upper/w && "
                                       "mount -t overlay overlay -o lowerdir=lower,upperdir=upper/u,workdir=upper/w,"
                                       "xino=on merged && [ \"$(stat -c %i lower/x.wad)\" != \"$(stat -c %i merged/x.wad)\" ]"))
        GTEST_SKIP() << "no overlay with xino=on over two file systems in a namespace of its own here";
}

// With metacopy=on, a change of the merged file's time copies up only its
// metadata: the merged file has the upper's time and the lower's bytes, so
// that neither its device, its inode nor its time tells; its bytes do.
// Such an overlay takes root.
TEST(Extract, RefusesToOverwriteTheInputSeenThroughAnOverlayWithMetacopy)
{
    POSIX_ONLY("an overlay file system");
    if (!expect_overlay_refused("-m",
                                "mount -t overlay overlay -o lowerdir=lower,upperdir=upper,workdir=work,metacopy=on "
                                "merged && grep -q metacopy=on /proc/self/mountinfo && "
                                "touch -h -d 2001-01-01 merged/x.wad merged/x.raw && "
                                "[ \"$(stat -c %Y merged/x.wad)\" != \"$(stat -c %Y lower/x.wad)\" ]",
                                true))
        GTEST_SKIP() << "no overlay with metacopy=on in a mount namespace of its own here (it takes root)";
}

// A FUSE mirror of the input's folder that does not pass the real inode
// numbers through shows the input under a device and an inode of its own,
// with the real size and time: only its bytes tell. The mirror,
// tests/fuse_mirror.py, answers /dev/fuse itself; it is mounted at "m" in a
// mount namespace of the run's own, which takes root.
TEST(Extract, RefusesToOverwriteTheInputSeenThroughAFuseMirror)
{
    POSIX_ONLY("a FUSE mount");
    scratch dir;
    ASSERT_EQ(mkdir(dir.at("real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.at("m").c_str(), 0755), 0);
    const std::string bytes = wad("PWAD", {{"MAPINFO", "map MAP01"}});
    dir.write("real/x.wad", bytes);
    dir.write("real/x.raw", "raw bytes of a lump");
    const std::vector<std::string> mirror = {"unshare", "-m", "python3",
                                             std::string(LUMPJACK_SOURCE_DIR) + "/tests/fuse_mirror.py", "real", "m"};
    std::string seen_apart = "cd '" + dir.path() + "' &&";
    for (const std::string &word : mirror)
        seen_apart += " '" + word + "'";
    seen_apart += " sh -c '[ \"$(stat -c %d.%i real/x.wad)\" != \"$(stat -c %d.%i m/x.wad)\" ] && "
                  "[ \"$(stat -c %i real/x.wad)\" != \"$(stat -c %i m/x.wad)\" ] && "
                  "[ \"$(stat -c %s.%y real/x.wad)\" = \"$(stat -c %s.%y m/x.wad)\" ] && cmp -s real/x.wad m/x.wad' "
                  ">/dev/null 2>&1";
    if (access("/dev/fuse", R_OK | W_OK) != 0 || std::system(seen_apart.c_str()) != 0)
        GTEST_SKIP() << "no FUSE mount in a mount namespace of its own here (it takes root, /dev/fuse and python3)";
    const struct {
        std::vector<std::string> args;
        std::string answers, redirections, refused, err;
    } cases[] = {
        {{"m/x.wad", "-e"}, "real/x.wad\nmapinfo\n", "", searched("M/X.WAD", "MAPINFO") + FOUND + CANNOT_OVERWRITE,
         holds_input_bytes("real/x.wad")},
        {{"m/x.raw", "-n"}, "real/x.raw\nDATA\n", "", CREATE_FIRST_QUESTION + CANNOT_OVERWRITE,
         holds_input_bytes("real/x.raw")},
        {{"m/x.wad", "-l"}, "", ">>real/x.wad", "", standard_output_holds_input("M/X.WAD")},
    };
    for (const auto &c : cases) {
        const std::string what = c.args[0] + " " + c.args[1];
        run_options options{dir.path(), c.answers};
        options.wrapper = mirror;
        options.redirections = c.redirections;
        result r = run(c.args, options);
        EXPECT_EQ(r.out, c.refused) << what;
        EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(r.status, 255) << what;
    }
    EXPECT_EQ(dir.read("real/x.wad"), bytes);
    EXPECT_EQ(dir.read("real/x.raw"), "raw bytes of a lump");
}

// A loop device over the input is its bytes under a block device of its
// own: named as the file to create, or as standard output, it is refused.
// Only root can make one; it shows its file's whole 512-byte sectors.
TEST(Extract, RefusesToOverwriteTheInputThroughALoopDevice)
{
    POSIX_ONLY("loop devices");
    scratch dir;
    const std::string bytes = wad("PWAD", {{"DATA", pattern(4000)}});
    const std::string raw = pattern(3000, 3);
    dir.write("x.wad", bytes);
    dir.write("x.raw", raw);
    loop_device over_wad(dir.at("x.wad")), over_raw(dir.at("x.raw"));
    if (over_wad.path().empty() || over_raw.path().empty())
        GTEST_SKIP() << "no loop device can be made here (it takes root)";
    const std::string &wad_device = over_wad.path(), &raw_device = over_raw.path();
    const struct {
        std::vector<std::string> args;
        std::string answers, redirections, refused, err;
    } cases[] = {
        {{"x.wad", "-e"}, wad_device + "\nDATA\n", "", searched("X.WAD", "DATA") + FOUND + CANNOT_OVERWRITE,
         holds_input_bytes(wad_device)},
        {{"x.raw", "-n"}, raw_device + "\nDATA\n", "", CREATE_FIRST_QUESTION + CANNOT_OVERWRITE,
         holds_input_bytes(raw_device)},
        {{"x.wad", "-l"}, "", ">" + wad_device, "", standard_output_holds_input("X.WAD")},
    };
    for (const auto &c : cases) {
        const std::string what = c.args[0] + " " + c.args[1];
        run_options options{dir.path(), c.answers};
        options.redirections = c.redirections;
        result r = run(c.args, options);
        EXPECT_EQ(r.out, c.refused) << what;
        EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(r.status, 255) << what;
    }
    EXPECT_EQ(dir.read("x.wad"), bytes);
    EXPECT_EQ(dir.read("x.raw"), raw);
}

// Size and time tell only through an overlay: off one, a file with the
// input's size and time to the nanosecond but other bytes is another file,
// and is replaced as any other; also where the answers are read from a
// file on an overlay, since the two files alone decide. A copy with the
// input's bytes (cp -p makes one) begins as the input does, and is refused.
TEST(Extract, OnlyAFileWithTheInputsSizeTimeAndBytesIsTheInput)
{
    POSIX_ONLY("times to the nanosecond and file systems");
    const std::string mount = "mount -t overlay overlay -o lowerdir=lower,upperdir=upper,workdir=work merged";
    const struct {
        const char *what;
        bool same_bytes, answers_on_overlay;
    } cases[] = {
        {"other bytes, answers on a pipe", false, false},
        {"other bytes, answers from a file on an overlay", false, true},
        {"the same bytes", true, false},
    };
    bool skipped = false;
    for (const auto &c : cases) {
        scratch dir;
        if (dir.on_overlay())
            GTEST_SKIP() << "the scratch folder is itself on an overlay, where size and time tell";
        const std::string bytes = wad("PWAD", {{"DATA", std::string(20, 'd')}});
        const std::string copy = dir.write_with_copy("g.wad", bytes, "copy.raw", c.same_bytes);
        run_options options{dir.path(), "copy.raw\nDATA\n"};
        if (c.answers_on_overlay) {
            for (const char *folder : {"lower", "upper", "work", "merged"})
                ASSERT_EQ(mkdir(dir.at(folder).c_str(), 0755), 0);
            dir.write("lower/answers.txt", options.input);
            if (std::system(("cd '" + dir.path() + "' && unshare -rm sh -c '" + mount + "' >/dev/null 2>&1").c_str()) !=
                0) {
                skipped = true;
                continue;
            }
            options.input = "";
            options.wrapper = {"unshare", "-rm", "sh", "-c", mount + " && exec \"$@\" <merged/answers.txt", "sh"};
        }
        result r = run({"g.wad", "-e"}, options);
        if (c.same_bytes) {
            EXPECT_EQ(r.out, searched("G.WAD", "DATA") + FOUND + CANNOT_OVERWRITE) << c.what;
            EXPECT_EQ(r.err, holds_input_bytes("copy.raw")) << c.what;
            EXPECT_EQ(r.status, 255) << c.what;
            EXPECT_EQ(dir.read("copy.raw"), copy) << c.what;
        } else {
            EXPECT_EQ(r.out, extracted("G.WAD", "DATA", "copy.raw")) << c.what;
            EXPECT_EQ(r.status, 0) << c.what;
            EXPECT_EQ(dir.read("copy.raw"), std::string(20, 'd')) << c.what;
        }
        EXPECT_EQ(dir.read("g.wad"), bytes) << c.what;
    }
    if (skipped)
        GTEST_SKIP() << "no overlay mount in a namespace of its own here: the answers on one were left out";
}

// The overlay's rule (another device, but the same inode, size and time)
// makes one file of two names; it never makes one of two files of another
// kind each, nor of two files of different sizes. Two fresh tmpfs mounts
// hand out the same inode numbers, so in a namespace of the run's own a
// regular file and a folder, a FIFO and a regular file, then two regular
// files of different sizes share inode and time on two devices, the first
// two pairs their size too. The FIFO holds the WAD through a descriptor
// that the run inherits, so that its time is set after it was written.
TEST(Extract, AFileOfAnotherKindIsNeverTakenForTheInput)
{
    POSIX_ONLY("tmpfs mounts and FIFOs");
    scratch dir;
    ASSERT_EQ(mkdir(dir.at("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.at("b").c_str(), 0755), 0);
    const std::string bytes = header("PWAD", 1, 12) + entry(28, 4, "DATA") + "abcd";
    dir.write("w.wad", bytes);
    const std::string setup =
        "mount -t tmpfs tmpfs a && mount -t tmpfs tmpfs b && cp w.wad a/f && mkfifo a/p && cp w.wad a/g && "
        "mkdir b/d && : >b/r && : >b/s && "
        "[ \"$(stat -c %s b/d)\" -ge " + std::to_string(bytes.size()) + " ] && truncate -s \"$(stat -c %s b/d)\" a/f && "
        "exec 3<>a/p && cat w.wad >&3 && touch -d @1700000000 a/f a/p a/g b/d b/r b/s && "
        "[ \"$(stat -c %i.%s.%Y a/f)\" = \"$(stat -c %i.%s.%Y b/d)\" ] && "
        "[ \"$(stat -c %i.%s.%Y a/p)\" = \"$(stat -c %i.%s.%Y b/r)\" ] && "
        "[ \"$(stat -c %i.%Y a/g)\" = \"$(stat -c %i.%Y b/s)\" ]";
    if (std::system(("cd '" + dir.path() + "' && unshare -rm sh -c '" + setup + "' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no two tmpfs mounts with the same inode numbers in a namespace of its own here";
    const struct {
        const char *what;
        std::string input, raw, shown, ending, err;
    } cases[] = {
        {"a folder beside a regular input", "a/f", "b/d", "A/F", cannot_create("b/d"),
         "lumpjack: b/d: " + std::string(std::strerror(EISDIR)) + "\n"},
        {"a regular file beside a FIFO input", "a/p", "b/r", "A/P", test::extracted("b/r"), ""},
        {"a regular file of another size", "a/g", "b/s", "A/G", test::extracted("b/s"), ""},
    };
    for (const auto &c : cases) {
        run_options options{dir.path(), c.raw + "\nDATA\n"};
        options.wrapper = {"unshare", "-rm", "sh", "-c", setup + " && exec \"$@\"", "sh"};
        result r = run({c.input, "-e"}, options);
        EXPECT_EQ(r.out, searched(c.shown, "DATA") + FOUND + c.ending) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
    EXPECT_EQ(dir.read("w.wad"), bytes);
}

// A FIFO is read on from its start, as a pipe is: the directory behind the
// header is searched and the lump behind it copied; a directory or a lump
// that lies behind or ahead of where the FIFO is cannot be read, which is
// a read error and never a lump that is not there, while a FIFO that ends
// inside its directory has ended there. The FIFO is the input by any of
// its names.
TEST(Extract, AFifoIsSearchedAndCopiedOnFromItsStart)
{
    POSIX_ONLY("FIFOs, symbolic and hard links");
    const std::string after = header("PWAD", 2, 12) + entry(44, 3, "ONE") + entry(47, 2, "TWO") + "abcde";
    const std::string behind = wad("PWAD", {{"ONE", "abc"}, {"TWO", "de"}});
    const std::string refused = FOUND + CANNOT_OVERWRITE;
    const struct {
        const char *what;
        std::string bytes, answers, searched_for, ending;
        std::optional<std::string> raw;  // what out.raw holds afterwards, if it is there
    } cases[] = {
        {"the lump right behind the directory", after, "out.raw\none\n", "ONE",
         FOUND + test::extracted("out.raw"), "abc"},
        {"a lump further on", after, "out.raw\ntwo\n", "TWO", FOUND + reading_error("FIFO"),
         ""},
        {"the directory behind the lumps", behind, "out.raw\ntwo\n", "TWO", reading_error("FIFO"),
         std::nullopt},
        {"a directory cut short", after.substr(0, 12 + 16 + 9), "out.raw\ntwo\n", "TWO",
         test::not_found("TWO"), std::nullopt},
        {"the FIFO by another name", after, "./fifo\none\n", "ONE", refused, std::nullopt},
        {"the FIFO through a symbolic link", after, "link\none\n", "ONE", refused, std::nullopt},
        {"the FIFO through a hard link", after, "hard\none\n", "ONE", refused, std::nullopt},
    };
    for (const auto &c : cases) {
        scratch dir;
        ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0644), 0);
        ASSERT_EQ(symlink("fifo", dir.at("link").c_str()), 0);
        ASSERT_EQ(link(dir.at("fifo").c_str(), dir.at("hard").c_str()), 0);
        result r;
        {
            writer_after writer(dir.at("fifo"), c.bytes, 0);
            run_options options{dir.path(), c.answers};
            r = run({"fifo", "-e"}, options);
        }
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(r.out, searched("FIFO", c.searched_for) + c.ending) << c.what;
        EXPECT_EQ(r.status, c.raw && *c.raw == "abc" ? 0 : 255) << c.what;
        EXPECT_EQ(dir.exists("out.raw"), c.raw.has_value()) << c.what;
        if (c.raw) {
            EXPECT_EQ(dir.read("out.raw"), *c.raw) << c.what;
        }
    }
}

// A run of -e on a terminal with the line editor, in `dir`.
terminal_options editor_options(const scratch &dir)
{
    terminal_options options;
    options.cwd = dir.path();
    options.env = {"TERM=xterm"};
    return options;
}

// Answers the raw file's question with out.raw; true once the editor reads
// the answer to the lump's question.
bool at_lump_question(terminal_run &t)
{
    if (!t.wait_for(RAW_QUESTION) || !t.wait_for_key_mode())
        return false;
    t.type("out.raw\r");
    return t.wait_for(LUMP_QUESTION) && t.wait_for_key_mode();
}

// Tab offers the names of the entries that can be read: the directory ends
// where they end or where its count does, and its count alone offers
// nothing more. What Tab read of
// the directory is what the search then looks through, so that a FIFO, which
// cannot be read twice, is still searched and copied.
TEST(Extract, TabCompletesOnlyTheNamesOfEntriesThatCanBeRead)
{
    POSIX_ONLY("the line editor, FIFOs");
    const struct {
        const char *what;
        std::string input, bytes, typed, found;
    } cases[] = {
        // Three entries claimed: one there, and a part of the next.
        {"a directory cut short", "CUT.WAD",
         header("PWAD", 3, 16) + "abc" + "d" + entry(12, 3, "ONLY") + entry(12, 4, "NEXT").substr(0, 9), "\t", "ONLY"},
        {"an entry behind the count", "BEHIND.WAD",
         header("PWAD", 1, 12) + entry(44, 3, "ONLY") + entry(44, 3, "ONLX") + "abc", "o\t", "ONLY"},
        {"a FIFO of one entry", "fifo", header("PWAD", 1, 12) + entry(28, 3, "ONLY") + "abc", "o\t", "ONLY"},
        // Searched after the Tab read it, the entry cut short is still
        // missing, not a read error.
        {"a FIFO cut inside its one entry", "fifo", header("PWAD", 1, 12) + entry(28, 3, "ONLY").substr(0, 9), "o\t",
         ""},
    };
    for (const auto &c : cases) {
        scratch dir;
        std::unique_ptr<writer_after> writer;
        if (c.input == "fifo") {
            ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0644), 0);
            writer = std::make_unique<writer_after>(dir.at("fifo"), c.bytes, 0);
        } else {
            dir.write(c.input, c.bytes);
        }
        terminal_run t({c.input, "-e"}, editor_options(dir));
        ASSERT_TRUE(at_lump_question(t)) << c.what << "\n" << t.output();
        t.type(c.typed + "\r");
        const bool found = !c.found.empty();
        EXPECT_EQ(t.wait_exit(), found ? 0 : 255) << c.what << "\n" << t.output();
        std::string shown = c.input;
        for (char &letter : shown)
            letter = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
        EXPECT_NE(t.output().find(found ? searching(shown, c.found) + FOUND + "Done."
                                        : searching(shown, "O") + test::not_found("O")),
                  std::string::npos)
            << c.what << "\n" << t.output();
        EXPECT_EQ(dir.read("out.raw"), found ? "abc" : "") << c.what;
    }
}

// At a question with nothing typed, Tab offers each name of the directory
// once: one of a single letter, and those that differ in their first
// letter alone (A and @ in the lowest bit only); a nameless entry is never
// offered.
TEST(Extract, TabOffersEveryNameOnceWhateverItsLengthAndFirstLetter)
{
    POSIX_ONLY("the line editor");
    scratch dir;
    dir.write("GAME.WAD", wad("PWAD", {{"AX", "ax"}, {"", "nameless"}, {"BX", "bx"}, {"E", "e"}, {"BX", "again"}, {"@X", "at"}}));
    terminal_run t({"GAME.WAD", "-e"}, editor_options(dir));
    ASSERT_TRUE(at_lump_question(t)) << t.output();
    t.type("\t\t");
    EXPECT_TRUE(t.wait_for("\nax  bx  e   @x\n")) << t.output();
    t.type("e\r");
    EXPECT_EQ(t.wait_exit(), 0) << t.output();
    EXPECT_EQ(dir.read("out.raw"), "e");
}

// Tab reads the directory to its first entry that cannot be read, and
// offers nothing behind it (here the block of entries and then the first
// entry on its own fail to be read, with strace, as on a failing disk);
// the search after it reads them again.
TEST(Extract, TabOffersNoNameBehindAnEntryThatCannotBeRead)
{
    NEEDS_STRACE();
    scratch dir;
    dir.write("GAME.WAD", wad("PWAD", {{"AX", "ax"}, {"BX", "bx"}}));
    terminal_options options = editor_options(dir);
    // The header's read, then the directory's: the block, then each entry.
    options.wrapper = failing_call("pread64", "EIO", "2..3", dir.at("GAME.WAD"));
    terminal_run t({"GAME.WAD", "-e"}, options);
    ASSERT_TRUE(at_lump_question(t)) << t.output();
    t.type("b\t\r");
    EXPECT_EQ(t.wait_exit(), 255) << t.output();
    EXPECT_NE(t.output().find(searching("GAME.WAD", "B") + test::not_found("B")), std::string::npos) << t.output();
}

// The identity of the file to create is what counts, also when a call that
// tells it fails (made to fail here with strace, as on a failing disk).
TEST(Extract, TheInputIsNeverEmptiedWhenItsIdentityCannotBeTold)
{
    NEEDS_STRACE();
    scratch dir;
    const std::string bytes = wad("PWAD", {{"DATA", "payload"}});
    dir.write("Game.wad", bytes);
    ASSERT_EQ(symlink("Game.wad", dir.at("link.wad").c_str()), 0);
    dir.write("other.raw", "keep me");

    // The stat of the typed name fails: the file opened for writing is
    // still known for the input, and it is not emptied.
    const std::vector<std::string> args = {"Game.wad", "-e"};
    run_options options{dir.path(), "link.wad\nDATA\n"};
    int by_name = position_of_call(traced_calls("newfstatat", args, options), "newfstatat", "\"link.wad\"");
    ASSERT_GT(by_name, 0) << "the typed name is never looked at";
    options.wrapper = failing_call("newfstatat", "EIO", by_name);
    result r = run(args, options);
    EXPECT_EQ(r.out, searched("GAME.WAD", "DATA") + FOUND + CANNOT_OVERWRITE);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(dir.read("Game.wad"), bytes);

    // The fstat of the file opened for writing fails: nothing can tell it
    // from the input, so it is left as it was.
    options = run_options{dir.path(), "other.raw\nDATA\n"};
    std::vector<std::string> calls = traced_calls("openat,newfstatat", args, options);
    int fstats = 0, of_output = 0;
    std::string fd;
    for (const std::string &line : calls) {
        if (line.rfind("openat(", 0) == 0 && line.find("\"other.raw\"") != std::string::npos)
            fd = line.substr(line.rfind("= ") + 2);
        if (line.rfind("newfstatat(", 0) == 0) {
            ++fstats;
            if (!fd.empty() && of_output == 0 && line.rfind("newfstatat(" + fd + ", \"\"", 0) == 0)
                of_output = fstats;
        }
    }
    ASSERT_GT(of_output, 0) << "the file opened for writing is never looked at";
    dir.write("other.raw", "keep me");  // the traced run replaced it
    options.wrapper = failing_call("newfstatat", "EIO", of_output);
    r = run(args, options);
    EXPECT_EQ(r.out, searched("GAME.WAD", "DATA") + FOUND + cannot_create("other.raw"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(dir.read("other.raw"), "keep me");
    EXPECT_EQ(dir.read("Game.wad"), bytes);
}

// A directory that cannot be read is a read error, not a lump that is not
// there; a read that fails once is tried again entry by entry. The header
// is the first read of the WAD, the directory's first block the second.
TEST(Extract, ADirectoryThatCannotBeReadIsAReadError)
{
    NEEDS_STRACE();
    const struct {
        const char *when;
        std::string out;
        bool created;
    } cases[] = {
        {"2", extracted("D.WAD", "DATA", "out.raw"), true},
        {"2+", searched("D.WAD", "DATA") + reading_error("D.WAD"), false},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("D.WAD", wad("PWAD", {{"FIRST", "first"}, {"DATA", "right"}}));
        run_options options{dir.path(), "out.raw\ndata\n"};
        options.wrapper = failing_call("pread64", "EIO", c.when, dir.at("D.WAD"));
        result r = run({"D.WAD", "-e"}, options);
        EXPECT_EQ(r.out, c.out) << c.when;
        EXPECT_EQ(r.status, c.created ? 0 : 255) << c.when;
        EXPECT_EQ(dir.read("out.raw"), c.created ? "right" : "") << c.when;
        EXPECT_EQ(dir.exists("out.raw"), c.created) << c.when;
    }
}

TEST(Extract, ReplacesAnExistingRawFile)
{
    scratch dir;
    dir.write("W.WAD", wad("PWAD", {{"SHORT", "abc"}}));
    dir.write("old.raw", std::string(5000, 'x'));
    result r = run({"W.WAD", "-e"}, {dir.path(), "old.raw\nshort\n"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("old.raw"), "abc");
}

TEST(Extract, FailuresEndWithStatus255AndNoDone)
{
    const std::string data(40000, 'd');
    const std::string good = wad("PWAD", {{"SMALL", "0123456789"}, {"LARGE", data}});
    // A lump that claims 100 bytes where only 4 are left.
    const std::string cut = header("PWAD", 1, 12) + entry(28, 100, "CUT") + "tail";
    const struct {
        const char *what;
        std::string bytes, answers, searched_for, message;
        std::optional<std::string> raw_left;  // what out.raw holds afterwards, if it is there
        std::string given;  // the name the system's reason is for, if there is one
        int error;
    } cases[] = {
        // The end of the file is no failure of the system's: no reason.
        {"a lump past the end", cut, "out.raw\ncut\n", "CUT", reading_error("F.WAD"), "tail", "", 0},
        {"a lump far beyond the end", header("PWAD", 1, 12) + entry(1u << 31, 5, "FAR"), "out.raw\nfar\n", "FAR",
         reading_error("F.WAD"), "", "", 0},
        {"a folder that does not exist", good, "no/out.raw\nsmall\n", "SMALL", cannot_create("no/out.raw"),
         std::nullopt, "no/out.raw", ENOENT},
        {"an empty raw name", good, "\nsmall\n", "SMALL", cannot_create(""), std::nullopt, "", ENOENT},
        {"a directory as the raw file", good, ".\nsmall\n", "SMALL", cannot_create("."), std::nullopt, ".", EISDIR},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("F.WAD", c.bytes);
        result r = run({"F.WAD", "-e"}, {dir.path(), c.answers});
        EXPECT_EQ(r.out, searched("F.WAD", c.searched_for) + FOUND + c.message) << c.what;
        if (c.error == 0) {
            EXPECT_EQ(r.err, "") << c.what;
        } else {
            EXPECT_TRUE(is_reason_line(r.err, c.given, c.error)) << c.what << ": " << r.err;
        }
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(dir.exists("out.raw"), c.raw_left.has_value()) << c.what;
        if (c.raw_left) {
            EXPECT_EQ(dir.read("out.raw"), *c.raw_left) << c.what;
        }
        EXPECT_EQ(dir.read("F.WAD"), c.bytes) << c.what;
    }
}

TEST(Extract, AFullDiskIsAWriteError)
{
    scratch dir;
    dir.write("F.WAD", wad("PWAD", {{"SMALL", "0123456789"}, {"LARGE", std::string(40000, 'd')}}));
    for (const std::string lump : {"SMALL", "LARGE"}) {
        result r = run({"F.WAD", "-e"}, {dir.path(), "/dev/full\n" + lump + "\n"});
        EXPECT_EQ(r.out, searched("F.WAD", lump) + FOUND + writing_error("/dev/full")) << lump;
        EXPECT_TRUE(is_reason_line(r.err, "/dev/full", ENOSPC)) << lump << ": " << r.err;
        EXPECT_EQ(r.status, 255) << lump;
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"F.WAD"});
}

TEST(Extract, AFolderThatMayNotBeWrittenGivesTheSystemsReason)
{
    POSIX_ONLY("permission bits and other users");
    scratch dir;
    dir.write("F.WAD", wad("PWAD", {{"DATA", "data"}}));
    mkdir(dir.at("shut").c_str(), 0555);
    run_options options{dir.path(), "shut/out.raw\ndata\n"};
    options.wrapper = as_unprivileged_user(dir.path());
    result r = run({"F.WAD", "-e"}, options);
    EXPECT_EQ(r.out, searched("F.WAD", "DATA") + FOUND + cannot_create("shut/out.raw"));
    EXPECT_TRUE(is_reason_line(r.err, "shut/out.raw", EACCES)) << r.err;
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"F.WAD", "shut"}));
}

TEST(Extract, AnswersAreWholeLinesAndEndOfInputEndsTheRun)
{
    const std::string eof = END_OF_INPUT;
    const std::string first = EXTRACT_FIRST_QUESTION;
    const std::string both = EXTRACT_QUESTIONS;
    const std::string longest(longest_name(), 'L');
    const struct {
        const char *what;
        std::string answers, out, raw;  // empty raw: nothing created
    } cases[] = {
        {"no input at all", "", first + eof, ""},
        {"end of input at the second prompt", "out.raw\n", both + eof, ""},
        {"DOS line ends", "out.raw\r\ndata\r\n", extracted("E.WAD", "DATA", "out.raw"), "out.raw"},
        {"no line end at the very end", "out.raw\ndata", extracted("E.WAD", "DATA", "out.raw"), "out.raw"},
        {"a carriage return alone is kept", "out.raw\r\ndata\r", not_found("E.WAD", "DATA\r"), ""},
        {"the longest answer", "out.raw\n" + longest + "\n", not_found("E.WAD", longest), ""},
        {"an answer too long", "out.raw\n" + longest + "L\n", both + ANSWER_TOO_LONG, ""},
        {"a zero byte", std::string("out\0.raw\ndata\n", 14), first + ZERO_BYTE_IN_ANSWER, ""},
    };
    for (const auto &c : cases) {
        scratch dir;
        dir.write("E.WAD", wad("PWAD", {{"DATA", "bytes"}}));
        result r = run({"E.WAD", "-e"}, {dir.path(), c.answers});
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.raw.empty() ? 255 : 0) << c.what;
        EXPECT_EQ(dir.names().size(), c.raw.empty() ? 1u : 2u) << c.what;
        if (!c.raw.empty()) {
            EXPECT_EQ(dir.read(c.raw), "bytes") << c.what;
        }
    }
}

TEST(Extract, AllocationFailureLeavesAnEmptyRawFile)
{
    POSIX_ONLY("a preload that makes malloc fail");
#ifdef LUMPJACK_SANITIZED
    GTEST_SKIP() << "the sanitizer runtime supplies malloc, so it cannot be made to fail from outside";
#endif
    for (const std::string name : {"EMPTY", "FULL"}) {
        scratch dir;
        dir.write("A.WAD", wad("PWAD", {{"EMPTY", ""}, {"FULL", std::string(50000, 'f')}}));
        run_options options{dir.path(), "out.raw\n" + name + "\n"};
        options.env = {std::string("LD_PRELOAD=") + fail_malloc_library()};
        result r = run({"A.WAD", "-e"}, options);
        EXPECT_EQ(r.out, searched("A.WAD", name) + FOUND + NO_MEMORY)
            << name;
        EXPECT_EQ(r.status, 255);
        ASSERT_TRUE(dir.exists("out.raw"));
        EXPECT_EQ(dir.read("out.raw"), "");
    }
}

// S.WAD: a file of 3 GiB with one entry, and `tail` at 0xC0000000; holes elsewhere.
void sparse_wad(const scratch &dir, std::uint32_t startaddr, std::uint32_t length, const std::string &tail)
{
    std::string head = header("PWAD", 1, 12) + entry(startaddr, length, "FAR");
    int fd = open(dir.at("S.WAD").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(pwrite(fd, tail.data(), tail.size(), 0xC0000000), static_cast<ssize_t>(tail.size()));
    close(fd);
}

TEST(Extract, LumpsBeyond2GiBAndOf2GiBAreCopiedWhole)
{
    scratch dir;
    sparse_wad(dir, 0xC0000000u, 8, "FARBYTES");
    result r = run({"S.WAD", "-e"}, {dir.path(), "far.raw\nfar\n"});
    EXPECT_EQ(r.out, extracted("S.WAD", "FAR", "far.raw"));
    EXPECT_EQ(dir.read("far.raw"), "FARBYTES");

    // 2^31 + 8 bytes: holes, then the 8 bytes at the end. Sent to the null
    // device, so only a complete copy ends with "Done.".
    sparse_wad(dir, 0x3ffffff8u, 0x80000008u, "FARBYTES");
    run_options options{dir.path(), null_device() + "\nfar\n"};
    options.timeout_ms = LARGE_COPY_TIMEOUT_MS;
    r = run({"S.WAD", "-e"}, options);
    EXPECT_EQ(r.out, extracted("S.WAD", "FAR", null_device()));
    EXPECT_EQ(r.status, 0);
}

// A lump that lies across 4 GiB: its second block is read at an offset
// that takes more than 32 bits, and from there, not from the file's start.
TEST(Extract, ALumpAcross4GiBIsReadFromItsOwnPlace)
{
    scratch dir;
    const std::uint64_t four_gib = std::uint64_t{1} << 32;
    const std::string below = pattern(32768, 3), above = pattern(32768, 4);
    const std::string head = header("PWAD", 1, 12) + entry(static_cast<std::uint32_t>(four_gib - 32768), 65536, "FAR");
    int fd = open(dir.at("S.WAD").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(pwrite(fd, below.data(), below.size(), static_cast<off_t>(four_gib - 32768)),
              static_cast<ssize_t>(below.size()));
    EXPECT_EQ(pwrite(fd, above.data(), above.size(), static_cast<off_t>(four_gib)), static_cast<ssize_t>(above.size()));
    close(fd);
    result r = run({"S.WAD", "-e"}, {dir.path(), "far.raw\nfar\n"});
    EXPECT_EQ(r.out, extracted("S.WAD", "FAR", "far.raw"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(dir.read("far.raw") == below + above) << "the lump's bytes are not those at its offset";
}

// A copy that held the whole lump would show 256 MiB more; the margin
// leaves room for whatever else a busy machine makes of a run.
TEST(Extract, PeakMemoryDoesNotGrowWithTheLump)
{
    scratch dir;
    sparse_wad(dir, 0x3ffffff8u, 256u << 20, "FARBYTES");
    dir.write("SMALL.WAD", wad("PWAD", {{"FAR", std::string(1024, 's')}}));
    result large = run({"S.WAD", "-e"}, {dir.path(), null_device() + "\nfar\n"});
    result small = run({"SMALL.WAD", "-e"}, {dir.path(), null_device() + "\nfar\n"});
    ASSERT_EQ(large.status, 0);
    ASSERT_EQ(small.status, 0);
    EXPECT_LE(large.peak_kib, small.peak_kib + 16 * 1024) << "256 MiB: " << large.peak_kib << " KiB, 1 KiB: "
                                                          << small.peak_kib << " KiB";
}

}  // namespace

namespace {

// Found by the damage test (in its own expectations): no bytes to copy is
// no read error, wherever the entry says the lump starts.
TEST(Extract, EmptyLumpBeyondTheEndGivesAnEmptyFile)
{
    scratch dir;
    dir.write("Z.WAD", header("PWAD", 1, 12) + entry(0x80000000u, 0, "NIL"));
    result r = run({"Z.WAD", "-e"}, {dir.path(), "nil.raw\nnil\n"});
    EXPECT_EQ(r.out, extracted("Z.WAD", "NIL", "nil.raw"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("nil.raw"), "");
}

}  // namespace

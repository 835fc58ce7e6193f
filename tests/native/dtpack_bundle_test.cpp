// dtpack bundle, and list, check and verify of a bundle, on a small PE32+ image that reserves the
// descriptor's section as setup.exe does (the native build has no setup.exe of its own).
#include "dtpack_fixture.h"

#include <cstdint>
#include <functional>

#include "common/archive_bytes.h"
#include "dtpack/seal_crypto.h"
#include "engine/bundle_format.h"

namespace {

void Put(std::string& bytes, std::size_t at, std::size_t width, std::uint64_t value) {
    for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The vendor's key as setup.exe carries it: a resource directory with the RCDATA resource of that
// name, 64 bytes X||Y, in a section of its own.
std::string KeyResources(std::uint32_t virtualAddress, const std::string& point, const std::string& name) {
    std::string rsrc(0x200, '\0');
    Put(rsrc, 14, 2, 1);                       // root: one entry by number
    Put(rsrc, 16, 4, 10);                      // RT_RCDATA
    Put(rsrc, 20, 4, 0x80000000u | 24);        // its names
    Put(rsrc, 24 + 12, 2, 1);                  // one entry by name
    Put(rsrc, 40, 4, 0x80000000u | 88);        // the name's text
    Put(rsrc, 44, 4, 0x80000000u | 48);        // its languages
    Put(rsrc, 48 + 14, 2, 1);                  // one language
    Put(rsrc, 64, 4, 0x409);
    Put(rsrc, 68, 4, 72);                      // its data entry
    Put(rsrc, 72, 4, virtualAddress + 128);    // the data
    Put(rsrc, 76, 4, point.size());
    Put(rsrc, 88, 2, name.size());
    for (std::size_t i = 0; i < name.size(); ++i) Put(rsrc, 90 + 2 * i, 2, static_cast<unsigned char>(name[i]));
    rsrc.replace(128, point.size(), point);
    return rsrc;
}

// Headers, a code section and the descriptor's section named `slotName`, as setup.exe has them;
// with `point`, the resources of a build with the vendor's key, named `keyName`.
std::string SetupImage(const std::string& slotName = std::string(kBundleSectionName), const std::string& point = "",
                       const std::string& keyName = "UPDATE_SEAL_KEY") {
    const std::size_t count = point.empty() ? 2 : 3;
    std::string image(0x200 * (count + 1), '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put(image, 0x3C, 4, 0x80);
    image.replace(0x80, 4, std::string("PE\0\0", 4));
    Put(image, 0x84, 2, 0x8664);
    Put(image, 0x86, 2, count);  // sections
    Put(image, 0x94, 2, 240);    // optional header
    const std::size_t optional = 0x98;
    Put(image, optional, 2, 0x20B);
    Put(image, optional + 108, 4, 16);  // data directories
    const struct {
        std::string Name;
        std::uint32_t RawAt;
    } sections[] = {{".text", 0x200}, {slotName, 0x400}, {".rsrc", 0x600}};
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = optional + 240 + i * 40;
        image.replace(at, sections[i].Name.size(), sections[i].Name);
        Put(image, at + 8, 4, 0x200);
        Put(image, at + 12, 4, 0x1000 * (i + 1));
        Put(image, at + 16, 4, 0x200);
        Put(image, at + 20, 4, sections[i].RawAt);
    }
    for (std::size_t i = 0x200; i < 0x400; ++i) image[i] = static_cast<char>(0x90 + i % 7);  // "code"
    const std::vector<std::uint8_t> empty = EncodeBundleDescriptor({});
    image.replace(0x400, empty.size(), std::string(empty.begin(), empty.end()));
    if (!point.empty()) {
        Put(image, optional + 112 + 2 * 8, 4, 0x3000);
        Put(image, optional + 112 + 2 * 8 + 4, 4, 0x200);
        image.replace(0x600, 0x200, KeyResources(0x3000, point, keyName));
    }
    return image;
}

const TEntries kMap = {{"%InstallDir%\\a.txt", "map bytes"}};
const TEntries kWork = {{"%InstallDir%\\b.txt", std::string(3000, 'w')}};

class DtpackBundle : public Dtpack {
public:  // the cases of the tables use these
    using Dtpack::Dt;
    using Dtpack::P;
    using Dtpack::Path;

    void SetUp() override {
        Dtpack::SetUp();
        WriteAll(Path("setup.exe"), SetupImage());
        WriteAll(Path("release/UpdatesMap.dt"), SoundArchive(kMap).Bytes());
        WriteAll(Path("release/UpdatesWork.dt"), SoundArchive(kWork).Bytes());
    }
    Outcome Bundle(const std::string& setup = "setup.exe", const std::string& release = "release") {
        return Dt({"bundle", "--setup", P(setup), "--out", P("Update.exe"), P(release)});
    }
    std::string Shown(const char* name) const { return P("Update.exe") + "\\" + name; }
    // The vendor's key pair and another one; the point X||Y of the vendor's public key.
    std::string MakeKeys() {
        RequireTool("openssl");
        const Outcome made = Shell("openssl ecparam -name prime256v1 -genkey -noout -out vendor.pem && "
                                   "openssl ec -in vendor.pem -pubout -out vendor-public.pem && "
                                   "openssl ec -in vendor.pem -pubout -outform DER -out vendor-public.der && "
                                   "openssl ecparam -name prime256v1 -genkey -noout -out other.pem");
        EXPECT_EQ(made.Status, 0) << made.Out;
        const std::string der = ReadAll(Path("vendor-public.der"));
        return der.size() < 64 ? std::string() : der.substr(der.size() - 64);
    }
};

}  // namespace

// The archives are carried byte for byte where the descriptor says; list, check and verify read
// them from the bundle as from the folder.
TEST_F(DtpackBundle, CarriesTheArchivesByteForByteAndIsReadAsTheFolderIs) {
    const Outcome made = Bundle();
    ASSERT_EQ(made.Status, 0) << made.Err;
    const std::string bundle = ReadAll(Path("Update.exe"));
    EXPECT_EQ(bundle.substr(0, 0x400), SetupImage().substr(0, 0x400)) << "the image before the descriptor changed";
    EXPECT_EQ(bundle.size() % 8, 0u);
    EXPECT_EQ(bundle.substr(0x600, ReadAll(Path("release/UpdatesMap.dt")).size()), ReadAll(Path("release/UpdatesMap.dt")));
    EXPECT_TRUE(Contains(bundle, ReadAll(Path("release/UpdatesWork.dt"))));

    const Outcome checked = Dt({"check", P("Update.exe")});
    EXPECT_EQ(checked.Status, 0) << checked.Out;
    EXPECT_EQ(checked.Out, Shown("UpdatesMap.dt") + ": sound, 1 entries, " +
                               std::to_string(SoundArchive(kMap).Size()) + " bytes\n" + Shown("UpdatesWork.dt") +
                               ": sound, 1 entries, " + std::to_string(SoundArchive(kWork).Size()) + " bytes\n");
    const Outcome listed = Dt({"list", P("Update.exe")});
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    EXPECT_EQ(StoredPaths(listed.Out), (std::vector<std::string>{Shown("UpdatesMap.dt") + ":", "%InstallDir%\\a.txt",
                                                                 Shown("UpdatesWork.dt") + ":", "%InstallDir%\\b.txt"}));
    const Outcome verified = Dt({"verify", P("Update.exe")});
    EXPECT_EQ(verified.Status, 0) << verified.Out;
    EXPECT_TRUE(Contains(verified.Out, "UpdatesMap.dt: unsealed\nUpdatesWork.dt: unsealed\n")) << verified.Out;
}

TEST_F(DtpackBundle, ABundleOfOneArchive) {
    fs::remove(Path("release/UpdatesMap.dt"));
    ASSERT_EQ(Bundle().Status, 0);
    const Outcome checked = Dt({"check", P("Update.exe")});
    EXPECT_EQ(checked.Status, 0) << checked.Out;
    EXPECT_TRUE(checked.Out.starts_with(Shown("UpdatesWork.dt") + ": sound")) << checked.Out;
    EXPECT_FALSE(Contains(checked.Out, "UpdatesMap.dt")) << checked.Out;
}

// The seal it carries is verified as the installer will; one beside the bundle does not count.
TEST_F(DtpackBundle, VerifyJudgesTheSealItCarries) {
    RequireTool("openssl");
    ASSERT_EQ(Shell("openssl ecparam -name prime256v1 -genkey -noout -out vendor.pem && "
                    "openssl ec -in vendor.pem -pubout -out vendor-public.pem").Status, 0);
    ASSERT_EQ(Dt({"seal", P("release"), "--key", P("vendor.pem")}).Status, 0);
    ASSERT_EQ(Bundle().Status, 0);
    const Outcome sound = Dt({"verify", P("Update.exe"), "--key", P("vendor-public.pem")});
    EXPECT_EQ(sound.Status, 0) << sound.Out;
    EXPECT_TRUE(Contains(sound.Out, "UpdatesMap.dt: OK\nUpdatesWork.dt: OK\n")) << sound.Out;

    fs::rename(Path("release/SHA256SUMS.sig"), Path("SHA256SUMS.sig"));  // beside the bundle
    fs::remove(Path("Update.exe"));
    ASSERT_EQ(Bundle().Status, 0);
    const Outcome unsigned_ = Dt({"verify", P("Update.exe"), "--key", P("vendor-public.pem")});
    EXPECT_EQ(unsigned_.Status, 1) << unsigned_.Out;
    EXPECT_TRUE(Contains(unsigned_.Out, "SHA256SUMS.sig: missing")) << unsigned_.Out;
}

// What the installer refuses before its first write, dtpack check names: a bundle cut short, or
// one byte of it altered anywhere.
TEST_F(DtpackBundle, CheckFindsEveryDamageTheInstallerFinds) {
    ASSERT_EQ(Bundle().Status, 0);
    const std::string sound = ReadAll(Path("Update.exe"));
    const std::size_t workEnd = 0x600 + SoundArchive(kMap).Size() + SoundArchive(kWork).Size();
    struct Case {
        const char* Why;
        std::function<std::string(std::string)> Damage;
        std::string Says;
    };
    const auto flip = [](std::size_t at) {
        return [at](std::string bytes) {
            bytes[at] = static_cast<char>(bytes[at] ^ 1);
            return bytes;
        };
    };
    const Case cases[] = {
        {"cut in the second archive", [&](std::string b) { return b.substr(0, workEnd - 1); },
         Shown("UpdatesWork.dt") + " is cut short"},
        {"a byte of the code", flip(0x300), "its image or descriptor differs"},
        {"a byte of the descriptor", flip(0x400 + 64 + 40), "its image or descriptor differs"},
        {"a byte of the first archive", flip(0x600 + 5), Shown("UpdatesMap.dt") + ": its SHA-256 differs"},
        {"the last byte of the second archive", flip(workEnd - 1), Shown("UpdatesWork.dt") + ": its SHA-256 differs"},
        {"a byte more", [](std::string b) { return b + '\0'; }, "not as its descriptor says"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        WriteAll(Path("Update.exe"), c.Damage(sound));
        const Outcome checked = Dt({"check", P("Update.exe")});
        EXPECT_EQ(checked.Status, 1);
        EXPECT_TRUE(Contains(checked.Out, c.Says + "")) << checked.Out;
        EXPECT_TRUE(Contains(checked.Out, "the installer stops before it writes any file, calling it damaged")) << checked.Out;
        EXPECT_EQ(Dt({"verify", P("Update.exe")}).Status, 1);
    }
}

// Each refusal names its reason and writes nothing.
TEST_F(DtpackBundle, RefusesWhatItCannotBundle) {
    struct Case {
        const char* Why;
        std::function<void(DtpackBundle&)> Arrange;
        std::string Says;
    };
    const auto appendTo = [](const char* name, const std::string& more) {
        return [name, more](DtpackBundle& t) { WriteAll(t.Path(name), ReadAll(t.Path(name)) + more); };
    };
    const Case cases[] = {
        {"an archive as setup.exe", [](DtpackBundle& t) { WriteAll(t.Path("setup.exe"), ReadAll(t.Path("release/UpdatesMap.dt"))); },
         "is not this project's setup.exe"},
        {"another program", [](DtpackBundle& t) { WriteAll(t.Path("setup.exe"), SetupImage(".data")); },
         "is not this project's setup.exe"},
        {"a bundle", [](DtpackBundle& t) { ASSERT_EQ(t.Bundle().Status, 0); fs::rename(t.Path("Update.exe"), t.Path("setup.exe")); },
         "already carries an update"},
        {"a signed setup.exe",
         [](DtpackBundle& t) {
             std::string image = SetupImage();
             Put(image, 0x98 + 112 + 4 * 8, 4, image.size());
             Put(image, 0x98 + 112 + 4 * 8 + 4, 4, 8);
             WriteAll(t.Path("setup.exe"), image + std::string(8, 'c'));
         },
         "is signed: bundle the unsigned setup.exe first, then sign the bundle"},
        {"bytes after the image", appendTo("setup.exe", "extra"), "bytes after its image"},
        {"a folder without archives",
         [](DtpackBundle& t) { fs::remove(t.Path("release/UpdatesMap.dt")); fs::remove(t.Path("release/UpdatesWork.dt")); },
         "holds neither UpdatesMap.dt nor UpdatesWork.dt"},
        {"archives that check refuses",
         [](DtpackBundle& t) {
             WriteAll(t.Path("release/UpdatesWork.dt"), SoundArchive({{"%InstallDir%\\a.txt\\b.txt", "x"}}).Bytes());
             WriteAll(t.Path("release/UpdatesMap.dt"), SoundArchive({{"%InstallDir%\\x", "x"}, {"%InstallDir%\\X\\y.txt", "y"}}).Bytes());
         },
         "the archives are refused, so nothing is bundled"},
        {"a broken archive", [](DtpackBundle& t) { WriteAll(t.Path("release/UpdatesWork.dt"), "\x05"); },
         "the archives are refused, so nothing is bundled"},
        // Two archives just under 2 GiB each, their data sparse: no room left for a signature.
        {"more than 4 GiB",
         [](DtpackBundle& t) {
             for (const char* name : {"release/UpdatesMap.dt", "release/UpdatesWork.dt"}) {
                 const std::int32_t length = 0x7FFFFF00;
                 TArchiveBytes header;
                 const std::string path = std::string("%InstallDir%\\") + (name[8] == 'M' ? "m.bin" : "w.bin");
                 header.Int32(1).Entry(path, static_cast<std::int32_t>(4 + EntrySize(path))).Int32(length);
                 WriteAll(t.Path(name), header.Bytes());
                 fs::resize_file(t.Path(name), header.Size() + static_cast<std::uint64_t>(length));
             }
         },
         "past 4294901760 (4 GiB - 64 KiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TearDown();  // each case in a fresh folder
        SetUp();
        c.Arrange(*this);
        fs::remove(Path("Update.exe"));
        const Outcome refused = Bundle();
        EXPECT_EQ(refused.Status, 1);
        EXPECT_TRUE(Contains(refused.Err, c.Says)) << refused.Err;
        EXPECT_TRUE(Contains(refused.Err, "No bundle was written.")) << refused.Err;
        EXPECT_FALSE(fs::exists(Path("Update.exe")));
    }
}

// What every user's run would refuse, bundle refuses, writing nothing: a seal that does not match
// the archives it is bundled with, and, for a setup.exe built with the vendor's key, a seal without
// a signature or with one that does not verify with that key. Each refusal says what mends it and
// what the user would have seen.
TEST_F(DtpackBundle, RefusesASealTheInstallerWouldRefuse) {
    const std::string point = MakeKeys();
    ASSERT_EQ(point.size(), 64u);
    struct Case {
        const char* Why;
        bool Keyed;
        std::function<void(DtpackBundle&)> Arrange;
        std::string Says, UserSees;
    };
    const auto seal = [](const std::string& key) {
        return [key](DtpackBundle& t) {
            std::vector<std::string> args = {"seal", t.P("release")};
            if (!key.empty()) args.insert(args.end(), {"--key", t.P(key)});
            ASSERT_EQ(t.Dt(args).Status, 0);
        };
    };
    const Case cases[] = {
        {"UpdatesMap.dt made again after the seal", false,
         [&](DtpackBundle& t) {
             seal("")(t);
             WriteAll(t.Path("release/UpdatesMap.dt"), SoundArchive({{"%InstallDir%\\a.txt", "newer bytes"}}).Bytes());
         },
         "the seal was made before UpdatesMap.dt changed: run dtpack seal again", "Архив повреждён: \"" + Shown("UpdatesMap.dt") + "\"."},
        {"an archive the seal does not list", false,
         [&](DtpackBundle& t) {
             fs::rename(t.Path("release/UpdatesWork.dt"), t.Path("UpdatesWork.dt"));
             seal("")(t);
             fs::rename(t.Path("UpdatesWork.dt"), t.Path("release/UpdatesWork.dt"));
         },
         "SHA256SUMS does not list UpdatesWork.dt", "Подлинность архива не подтверждена: \"" + Shown("UpdatesWork.dt") + "\"."},
        {"no seal for a keyed setup.exe", true, [](DtpackBundle&) {},
         "carries the vendor's key, so users' runs install only a signed seal, and there is no SHA256SUMS: run dtpack seal",
         "Подлинность архива не подтверждена"},
        {"an unsigned seal for a keyed setup.exe", true, seal(""),
         "SHA256SUMS is not signed (no SHA256SUMS.sig): run dtpack seal", "Подлинность архива не подтверждена"},
        {"a seal signed with another key", true, seal("other.pem"),
         "SHA256SUMS.sig does not verify with the key", "Подлинность архива не подтверждена"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        fs::remove_all(Path("release"));
        WriteAll(Path("release/UpdatesMap.dt"), SoundArchive(kMap).Bytes());
        WriteAll(Path("release/UpdatesWork.dt"), SoundArchive(kWork).Bytes());
        WriteAll(Path("setup.exe"), c.Keyed ? SetupImage(std::string(kBundleSectionName), point) : SetupImage());
        c.Arrange(*this);
        const Outcome refused = Bundle();
        EXPECT_EQ(refused.Status, 1);
        EXPECT_PRED2(Contains, refused.Err, c.Says);
        EXPECT_PRED2(Contains, refused.Err, c.UserSees);
        EXPECT_PRED2(Contains, refused.Err, "No bundle was written.");
        EXPECT_FALSE(fs::exists(Path("Update.exe")));
        for (const std::string& name : Listing(dir_)) EXPECT_EQ(name.find("Update.exe"), std::string::npos) << name;
    }
    // Signed with the key setup.exe carries, the same update is bundled.
    WriteAll(Path("setup.exe"), SetupImage(std::string(kBundleSectionName), point));
    ASSERT_EQ(Dt({"seal", P("release"), "--key", P("vendor.pem")}).Status, 0);
    const Outcome made = Bundle();
    EXPECT_EQ(made.Status, 0) << made.Err;
}

namespace {

// The bundle's image digest again, after a test changed a byte of its image.
void Redigest(std::string& bundle) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(bundle.data()), bundle.size());
    const std::optional<TPeLayout> layout = ReadPeLayout(bytes.first(std::min(bytes.size(), kBundleHeaderBytes)));
    ASSERT_TRUE(layout && layout->DescriptorAt);
    const std::optional<TBundleDescriptor> descriptor =
        DecodeBundleDescriptor(bytes.subspan(*layout->DescriptorAt, kBundleDescriptorBytes));
    ASSERT_TRUE(descriptor);
    std::vector<std::uint8_t> covered;
    for (const TByteRange& range : ImageDigestRanges(*layout, descriptor->ImageEnd))
        covered.insert(covered.end(), bytes.begin() + static_cast<std::ptrdiff_t>(range.Offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(range.Offset + range.Size));
    const TSha256Digest digest = dtpack::Sha256OfBytes(covered);
    bundle.replace(*layout->DescriptorAt + kBundleDigestAt, digest.size(), std::string(digest.begin(), digest.end()));
}

}  // namespace

// verify and check judge the seal of a bundle with the key its setup.exe carries, as its run will,
// with or without --key.
TEST_F(DtpackBundle, VerifyAndCheckUseTheKeyTheBundleCarries) {
    const std::string point = MakeKeys();
    ASSERT_EQ(point.size(), 64u);
    WriteAll(Path("setup.exe"), SetupImage(std::string(kBundleSectionName), point));
    ASSERT_EQ(Dt({"seal", P("release"), "--key", P("vendor.pem")}).Status, 0);
    ASSERT_EQ(Bundle().Status, 0);
    const Outcome sound = Dt({"verify", P("Update.exe")});
    EXPECT_EQ(sound.Status, 0) << sound.Out;
    EXPECT_PRED2(Contains, sound.Out, "SHA256SUMS.sig: verifies with the key " + P("Update.exe") + " carries");
    EXPECT_EQ(Dt({"verify", P("Update.exe"), "--key", P("vendor-public.pem")}).Status, 0);
    EXPECT_EQ(Dt({"check", P("Update.exe")}).Status, 0);

    // An unsigned seal in a bundle of a keyed setup.exe (bundle refuses to make one: here its key is
    // named otherwise while it is bundled, then renamed): every run refuses it.
    fs::remove(Path("Update.exe"));
    fs::remove(Path("release/SHA256SUMS.sig"));
    WriteAll(Path("setup.exe"), SetupImage(std::string(kBundleSectionName), point, "UPDATE_SEAL_KEX"));
    ASSERT_EQ(Bundle().Status, 0);
    std::string bundle = ReadAll(Path("Update.exe"));
    const std::size_t name = bundle.find(std::string("K\0E\0X\0", 6));
    ASSERT_NE(name, std::string::npos);
    bundle[name + 4] = 'Y';
    Redigest(bundle);
    WriteAll(Path("Update.exe"), bundle);
    const std::string userSees = "Подлинность архива не подтверждена: \"" + Shown("UpdatesMap.dt") + "\".";
    const Outcome verified = Dt({"verify", P("Update.exe")});
    EXPECT_EQ(verified.Status, 1) << verified.Out;
    EXPECT_PRED2(Contains, verified.Out, "SHA256SUMS.sig: missing");
    EXPECT_PRED2(Contains, verified.Out, userSees);
    const Outcome checked = Dt({"check", P("Update.exe")});
    EXPECT_EQ(checked.Status, 1) << checked.Out;
    EXPECT_PRED2(Contains, checked.Out, userSees);
}

// Windows finds "updatesmap.dt" as UpdatesMap.dt: seal and bundle take it so, and say so; two
// names that differ only in case are refused, since Windows holds one of them.
TEST_F(DtpackBundle, AnArchiveNamedInAnotherCaseIsTakenAsWindowsFindsIt) {
    fs::rename(Path("release/UpdatesMap.dt"), Path("release/updatesmap.dt"));
    const Outcome sealed = Dt({"seal", P("release")});
    EXPECT_EQ(sealed.Status, 0) << sealed.Err;
    EXPECT_PRED2(Contains, sealed.Out, "UpdatesMap.dt: sealed (the file \"" + P("release/updatesmap.dt") + "\", as Windows finds it)");
    EXPECT_PRED2(Contains, ReadAll(Path("release/SHA256SUMS")), "  UpdatesMap.dt\n");
    const Outcome made = Bundle();
    ASSERT_EQ(made.Status, 0) << made.Err;
    EXPECT_PRED2(Contains, made.Out, "UpdatesMap.dt: bundled (the file \"" + P("release/updatesmap.dt") + "\", as Windows finds it)");
    const Outcome checked = Dt({"check", P("Update.exe")});
    EXPECT_EQ(checked.Status, 0) << checked.Out;
    EXPECT_PRED2(Contains, checked.Out, Shown("UpdatesMap.dt") + ": sound");

    WriteAll(Path("release/UpdatesMap.dt"), SoundArchive(kMap).Bytes());
    fs::remove(Path("Update.exe"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"seal", P("release")}, {"bundle", "--setup", P("setup.exe"), "--out", P("Update.exe"), P("release")}}) {
        const Outcome refused = Dt(args);
        EXPECT_EQ(refused.Status, 1) << args[0];
        EXPECT_PRED2(Contains, refused.Err, "differ only in letter case");
    }
    EXPECT_FALSE(fs::exists(Path("Update.exe")));
}

namespace {

// The bytes this process has read through system calls so far (Linux counts them in /proc).
std::uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        std::uint64_t value = 0;
        io >> value;
        if (key == "rchar:") return value;
    }
    ADD_FAILURE() << "/proc/self/io has no rchar";
    return 0;
}

}  // namespace

// Each part is read once, hashed while it is copied: a large archive costs one read of it.
TEST_F(DtpackBundle, ReadsEachPartOnce) {
    const std::string large(24 << 20, 'L');
    WriteAll(Path("release/UpdatesWork.dt"), SoundArchive({{"%InstallDir%\\large.bin", large}}).Bytes());
    ASSERT_EQ(Dt({"seal", P("release")}).Status, 0);
    const std::uint64_t before = BytesReadSoFar();
    const Outcome made = Bundle();
    const std::uint64_t read = BytesReadSoFar() - before;
    ASSERT_EQ(made.Status, 0) << made.Err;
    EXPECT_GE(read, large.size());
    EXPECT_LT(read, large.size() + large.size() / 4) << "bytes read to bundle a part of " << large.size();
}

/*
 * Checks the fixed answers the Linux platform layer gives for locale, device info, device
 * identifier, app settings and accelerometer. Each test builds its object through lang::Ptr and
 * compares the results with constant expectations. The DeviceID tests point the object at files in
 * a temporary folder, so their results do not depend on the host.
 */
#include "pf/Accelerometer.h"
#include "pf/AppSettings.h"
#include "pf/DeviceID.h"
#include "pf/DeviceInfo.h"
#include "pf/Locale.h"

#include "lang/Exception.h"
#include "lang/Ptr.h"
#include "support/TempFolder.h"
#include "util/SHA1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

TEST(Locale, PreferredLanguagesAreEnglishWhateverTheEnvironmentSays)
{
    // LANG is saved before the loop and afterwards put back, or removed if it was unset, so later
    // tests in the process see the environment they started with. The value is copied into a
    // string because a pointer returned by getenv may be invalidated by setenv.
    const char* old = std::getenv("LANG");
    std::string saved = old != nullptr ? old : "";
    for (const char* lang : {"de_DE.UTF-8", "fi_FI", "C"})
    {
        SCOPED_TRACE(lang);
        setenv("LANG", lang, 1);
        // A new Locale is made after each setenv, so a value read at construction would still see
        // the changed LANG. The expectation is the same for German, Finnish and C.
        lang::Ptr<pf::Locale> locale(new pf::Locale);
        EXPECT_EQ(locale->getPreferredLanguages(), std::vector<std::string>{"en_EN"});
    }
    if (old != nullptr)
        setenv("LANG", saved.c_str(), 1);
    else
        unsetenv("LANG");
}

TEST(DeviceInfo, KernelReleaseGivesThreeNumbers)
{
    struct Case
    {
        const char* release;
        const char* version;
    };
    // The release is cut to its first three dot-separated numbers, and missing ones become 0.
    // "6.8" gives "6.8.0", the WSL string keeps 5.15.90 and drops the rest, and text with no
    // leading number gives "0.0.0".
    const Case cases[] = {
        {"6.1.0-18-amd64", "6.1.0"},
        {"5.15.90.1-microsoft-standard-WSL2", "5.15.90"},
        {"6.8", "6.8.0"},
        {"4.19.0", "4.19.0"},
        {"", "0.0.0"},
        {"rolling", "0.0.0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.release);
        EXPECT_EQ(pf::DeviceInfo::formatRelease(c.release), c.version);
    }
}

TEST(DeviceInfo, AnswersForThisPlatform)
{
    lang::Ptr<pf::DeviceInfo> info(new pf::DeviceInfo);
    EXPECT_EQ(info->getOSName(), "Linux");
    EXPECT_EQ(info->getModel(), "Unknown");
    EXPECT_EQ(info->getManufacturer(), "Unknown");
    std::string version = info->getOSVersion();
    // The real kernel version varies by host, so only its shape is checked: exactly two dots, as
    // formatRelease produces.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

TEST(DeviceID, IsTheHashOfTheHashOfTheMachineId)
{
    test::TempFolder folder;
    struct Case
    {
        const char* name;
        const char* content;
        const char* id;
    };
    const Case cases[] = {
        {"plain", "0123456789abcdef0123456789abcdef\n", "0123456789abcdef0123456789abcdef"},
        {"no-break", "fedcba98765432100123456789abcdef", "fedcba98765432100123456789abcdef"},
        {"crlf", "abc\r\n", "abc"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::writeFile(folder.file(c.name), c.content);
        // The first path never exists, so the identifier must come from the second file. A
        // trailing LF or CRLF is stripped before hashing, as the "crlf" case shows.
        lang::Ptr<pf::DeviceID> device(new pf::DeviceID({folder.file("missing"), folder.file(c.name)}));
        std::string id = device->getUniqueId();
        EXPECT_EQ(id, util::sha1(util::sha1(std::string(c.id))));
        // The result must be 40 upper-case hex digits, the length of a SHA-1 written in hex.
        EXPECT_EQ(id.size(), 40u);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }
}

TEST(DeviceID, WithoutAMachineIdEveryMachineGetsTheSameIdentifier)
{
    test::TempFolder folder;
    test::writeFile(folder.file("empty"), "");
    lang::Ptr<pf::DeviceID> device(new pf::DeviceID({folder.file("missing"), folder.file("empty")}));
    // An empty machine-id file counts as having no id, so every such machine reports the same
    // fixed value. The next line ties that value to the hash of "unavailable".
    EXPECT_EQ(device->getUniqueId(), "1D5EE313D50A7F8AEDF787B5A6C029EF09906C69");
    EXPECT_EQ(device->getUniqueId(), util::sha1(std::string("unavailable")));
}

TEST(AppSettings, IsUnsupportedAndRefusesReads)
{
    lang::Ptr<pf::AppSettings> settings(new pf::AppSettings);
    EXPECT_FALSE(settings->isSupported());
    try
    {
        settings->getBoolean("notifications");
        // Reached only if getBoolean returned instead of throwing.
        ADD_FAILURE() << "no exception";
    }
    catch (const lang::Exception& e)
    {
        EXPECT_STREQ(e.what(), "AppSettings::getBoolean not supported");
    }
}

TEST(Accelerometer, PointsDownWhileStarted)
{
    lang::Ptr<pf::Accelerometer> accelerometer(new pf::Accelerometer);
    // Before start and after stop the reading is zero; while started it is the constant (0, -1,
    // 0).
    EXPECT_EQ(accelerometer->getAcceleration().y, 0.0f);
    EXPECT_TRUE(accelerometer->start());
    float3 a = accelerometer->getAcceleration();
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.y, -1.0f);
    EXPECT_EQ(a.z, 0.0f);
    accelerometer->stop();
    EXPECT_EQ(accelerometer->getAcceleration().y, 0.0f);
}

} // namespace

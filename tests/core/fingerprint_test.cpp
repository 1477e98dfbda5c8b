/*
 * Checks the configuration fingerprint that identifies what a send writes to a unit. The
 * fingerprint is the first four bytes of a SHA-256 digest, as uppercase hex, taken over the
 * image's sections joined end to end. Each section runs from its offset for the length in its
 * leading 16-bit word, cut short at the image end. Test images come from the standard
 * configuration, the RF editor's base send and the bridge's base and remote sends. Each image is
 * paired with the kind that picks its section table from imageSections.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/fingerprint.h"
#include "model/standard_image.h"
#include "rf/profibus_bridge.h"
#include "rf/rf_editing.h"

namespace sv {
namespace {

// An image as a send hands it over, with the kind that selects its section list for the
// fingerprint.
struct Image {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ImageKind kind;
};

// The images each editor hands to a send: standard, RF base and remote, bridge base.
std::vector<Image> images()
{
    std::vector<Image> out;
    StandardConfig cfg;
    cfg.BuildImage();
    out.push_back({"standard", cfg.image, ImageKind::Standard});

    RfEditor rf;
    rf.NewEdit();
    const auto base = rf.prepareSend(0);
    out.push_back({"RF base", {base->image.begin(), base->image.end()}, ImageKind::RfBase});

    ProfiBridge bridge;
    BridgeSettings settings = bridge.show();
    settings.proxyBaudItem = *BridgeProxyItemOfRate(1500000);
    const auto send = bridge.prepareSend(settings, false);
    out.push_back({"bridge base", {send.image.begin(), send.image.end()}, ImageKind::RfBase});
    const auto remote = bridge.prepareSend(settings, true);
    out.push_back({"bridge remote", {remote.image.begin(), remote.image.end()}, ImageKind::RfRemote});
    return out;
}

TEST(Fingerprint, IsTheDigestOfTheSectionsOneAfterTheOther)
{
    // SHA-256("abc") begins ba7816bf.
    const std::vector<std::uint8_t> ab{'a', 'b'}, c{'c'};
    // "ab" then "c" give the digest of "abc", so the sections are joined with nothing between
    // them.
    const CBytes parts[] = {ab, c};
    EXPECT_EQ(sectionsFingerprint(parts), "BA7816BF");
}

// For each image, the fingerprint has 8 uppercase hex digits and does not change for a copy of the
// bytes. The length word counts from the section's offset, the word itself included. So the byte
// at offset+length-1 is the last one fingerprinted, and the byte at offset+length is the first one
// left out.
TEST(Fingerprint, FollowsEverySentByteAndNoOther)
{
    for (const Image& img : images()) {
        SCOPED_TRACE(img.name);
        const auto sections = imageSections(img.kind);
        const std::string fp = ConfigurationFingerprint(img.bytes, sections);
        ASSERT_EQ(fp.size(), 8u);
        EXPECT_EQ(fp.find_first_not_of("0123456789ABCDEF"), std::string::npos) << fp;
        EXPECT_EQ(ConfigurationFingerprint(std::vector<std::uint8_t>(img.bytes), sections), fp);

        for (const ImageSection& s : sections) {
            const std::size_t length = le16(img.bytes, s.offset);
            // A length of at least 3 leaves room for the 2-byte length word and at least one byte.
            // The length stays within the section's room in the image.
            ASSERT_GE(length, 3u);
            ASSERT_LE(length, s.room);
            // The last byte the send writes of this section.
            auto changed = img.bytes;
            changed[s.offset + length - 1] ^= 0x01;
            EXPECT_NE(ConfigurationFingerprint(changed, sections), fp) << "section " << std::hex << s.address;
            // The room past the length word's count is not sent.
            if (length < s.room && s.offset + length < img.bytes.size()) {
                auto unsent = img.bytes;
                unsent[s.offset + length] ^= 0xFF;
                EXPECT_EQ(ConfigurationFingerprint(unsent, sections), fp) << "section " << std::hex << s.address;
            }
        }
    }
}

TEST(Fingerprint, EqualsTheSectionsAsTheUnitHoldsThem)
{
    for (const Image& img : images()) {
        SCOPED_TRACE(img.name);
        // The sections listed in reverse: the fingerprint takes them in address order.
        std::vector<ImageSection> reversed(imageSections(img.kind).rbegin(), imageSections(img.kind).rend());
        // Each section is cut out as sentSection gives it, in the order imageSections lists them,
        // and the fingerprint of those pieces is compared with the fingerprint of the whole image.
        std::vector<CBytes> held;
        for (const ImageSection& s : imageSections(img.kind))
            held.push_back(sentSection(img.bytes, s));
        EXPECT_EQ(ConfigurationFingerprint(img.bytes, reversed), sectionsFingerprint(held));
    }
}

// The length word 0xFFFF claims far more than the 40-byte image holds, so the section stops at the
// image end and keeps all 40 bytes. A 1-byte image cannot hold a length word, so its section is
// empty.
TEST(Fingerprint, ALengthWordPastTheImageEndStopsAtTheEnd)
{
    std::vector<std::uint8_t> img(40, 0x11);
    img[0] = 0xFF;
    img[1] = 0xFF;
    const ImageSection s{0x8011, 0, 512};
    EXPECT_EQ(sentSection(img, s).size(), img.size());
    EXPECT_TRUE(sentSection(std::vector<std::uint8_t>(1, 0), s).empty());
    const ImageSection one[] = {s};
    EXPECT_EQ(ConfigurationFingerprint(img, one), sectionsFingerprint(std::vector<CBytes>{CBytes(img)}));
}

} // namespace
} // namespace sv

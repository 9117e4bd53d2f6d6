// Drag payloads: process-stamped message images, file URI lists from other programs, and the
// drop messages built from them.
#include "ui/core/UIDragData.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PMessage.h"

// Encodes a message, checks that the drop built from the image matches it, then alters copies of
// the image one way at a time so that each refusal has a single cause.
TEST(UIDragDataTest, MessageImagesComeOnlyFromThisProcessAndWithTheirLength)
{
	PMessage phrase(FourCC('D', 'R', 'p', 'h'));
	phrase.AddString("name", "riff");
	phrase.AddInt32("count", 3);
	std::vector<uint8> image;
	// Has to stop the test on failure, because the cases below index and slice the image up to
	// byte 20.
	ASSERT_TRUE(EncodeDragMessage(&phrase, &image));

	PMessage drop;
	MakeDropMessage(kDragMessageType, image.data(), image.size(), &drop);
	EXPECT_EQ(drop.what, FourCC('D', 'R', 'p', 'h'));
	EXPECT_STREQ(drop.GetString("name", 0), "riff");

	struct Case {
		const char* name;
		std::vector<uint8> bytes;
	};
	std::vector<uint8> foreign = image;
	foreign[4] ^= 0x5A;  // another process's id
	std::vector<uint8> shortened(image.begin(), image.end() - 1);
	std::vector<uint8> padded = image;
	padded.push_back(0);
	std::vector<uint8> damaged = image;
	// Byte 20 lies past the 12 header bytes, so the process id still matches and the length is
	// unchanged. Whether the body still reads is left open, which keeps this image out of the
	// table of certain refusals.
	damaged[20] ^= 0xFF;
	const Case cases[] = {{"foreign", foreign}, {"short", shortened}, {"padded", padded},
		{"header only", std::vector<uint8>(image.begin(), image.begin() + 12)}, {"empty", {}}};
	for (const Case& c : cases) {
		PMessage refused;
		EXPECT_FALSE(DecodeDragMessage(c.bytes.data(), c.bytes.size(), &refused)) << c.name;
		// The same message goes through both calls, so a field left by the refused decode would
		// show up in the name check.
		MakeDropMessage(kDragMessageType, c.bytes.data(), c.bytes.size(), &refused);
		EXPECT_EQ(refused.what, kDropUnknownWhat) << c.name;
		EXPECT_EQ(refused.GetString("name", 0), nullptr) << c.name;
	}
	// A damaged image either reads whole or leaves nothing half-read behind.
	PMessage maybe;
	if (!DecodeDragMessage(damaged.data(), damaged.size(), &maybe)) {
		EXPECT_EQ(maybe.GetString("name", 0), nullptr);
	}
}

TEST(UIDragDataTest, UriListsGiveLocalPathsInOrder)
{
	// Three of the eight lines give paths: an empty host, localhost, and a last line without a
	// line end. The comment, the other host, the http scheme, the encoded NUL and the cut escape
	// are each skipped without ending the list.
	const std::string list = "# dragged from a file manager\r\n"
							 "file:///home/me/a%20song.mid\r\n"
							 "file://localhost/home/composer/caf%C3%A9.sf2\r\n"
							 "file://otherhost/home/composer/remote.mid\r\n"
							 "http://example.com/x.mid\r\n"
							 "file:///bad%00nul\r\n"
							 "file:///cut%2\r\n"
							 "file:///home/composer/last";
	const std::vector<std::string> paths = PathsFromUriList(list.data(), list.size());
	ASSERT_EQ(paths.size(), 3u);
	EXPECT_EQ(paths[0], "/home/me/a song.mid");
	EXPECT_EQ(paths[1], "/home/composer/caf\xC3\xA9.sf2");
	EXPECT_EQ(paths[2], "/home/composer/last");

	std::string many;
	for (size_t i = 0; i < kMaxDroppedFiles + 10; i++)
		many += "file:///f\n";
	EXPECT_EQ(PathsFromUriList(many.data(), many.size()).size(), kMaxDroppedFiles);
	// With its leading slash the path is two bytes over the limit. It is dropped whole, not
	// shortened, since a cut path could name another file.
	const std::string longPath = "file:///" + std::string(kMaxDroppedPathBytes + 1, 'x');
	EXPECT_TRUE(PathsFromUriList(longPath.data(), longPath.size()).empty());
}

TEST(UIDragDataTest, DropMessagesAndDraggingOut)
{
	const std::string list = "file:///a/one\r\nfile:///b/two\r\nfile:///c/three\r\n";
	PMessage drop;
	MakeDropMessage(kDragUriListType, list.data(), list.size(), &drop);
	EXPECT_EQ(drop.what, kDropFilesWhat);
	EXPECT_STREQ(drop.GetString("file", 0), "/a/one");
	EXPECT_STREQ(drop.GetString("file", 2), "/c/three");
	MakeDropMessage("text/plain", "hello", 5, &drop);
	EXPECT_EQ(drop.what, kDropUnknownWhat);

	// Only the first file travels, sized to its path, with its bytes encoded.
	PMessage out(kDropFilesWhat);
	// Backslashes come back as slashes. The path is 2022 bytes long, so kMaxDroppedPathBytes must
	// not be below that or the read back gives no path.
	const std::string longName = "\\home\\composer\\" + std::string(2000, 'n') + " \xC3\xA9.mid";
	out.AddString("file", longName.c_str());
	out.AddString("file", "\\home\\composer\\second.mid");
	const std::string uris = DragOutUriList(&out);
	const std::vector<std::string> back = PathsFromUriList(uris.data(), uris.size());
	ASSERT_EQ(back.size(), 1u);
	EXPECT_EQ(back[0], "/home/composer/" + std::string(2000, 'n') + " \xC3\xA9.mid");
	PMessage none(kDropFilesWhat);
	// Without a file the result is an empty string, not a list with an empty entry.
	EXPECT_EQ(DragOutUriList(&none), "");
}

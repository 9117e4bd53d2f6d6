// The debug checks of the document's locks and of the real-time mark: the file, the history
// store and the player's publishing of a composition need the locks the editor's design names,
// a track's controller lanes change only inside an edit, and an event buffer grows on no
// real-time thread.
#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/EventBuffer.h"
#include "composition/History.h"
#include "composition/SongStructure.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "framework/TempFolder.h"
#include "phrases/MIDIController.h"
#include "platform/PlatDebug.h"

namespace {

// The open song of an editor: a composition of one track under the editor's song lock.
class SongLockCheckTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fFolder.IsValid());
		fComposition.AddTrack(nullptr);
		fComposition.SetSongLock(&fSongLock);
		fPath = fFolder / "Song.mvCOMP";
	}

	TempFolder fFolder;
	PLocker fSongLock{"songlock"};
	Composition fComposition;
	std::string fPath;
};

}  // namespace

TEST_F(SongLockCheckTest, UnderItsLocksTheSongIsSavedLoadedStoredAndPublished)
{
	EXPECT_FALSE(fComposition.IsSongLockHeld());
	PAutoLocker song(&fSongLock);
	ASSERT_TRUE(fComposition.IsSongLockHeld());
	ASSERT_EQ(fComposition.Save(fPath.c_str()), P_OK);
	ASSERT_EQ(fComposition.Load(fPath.c_str()), P_OK);
	EXPECT_EQ(fComposition.CountTracks(), 1);
	History history;
	history.Open(nullptr);
	EXPECT_EQ(history.StoreComposition("Edit", &fComposition), P_OK);
	EXPECT_EQ(fComposition.PrepareWindows(), 1);
	PAutoLocker render(fComposition.RenderLocker());
	EXPECT_NE(fComposition.TrackAt(0)->PublishPlayerEvents(), nullptr);
	// A composition of its own (a preview's) has no song lock to hold.
	Composition preview;
	EXPECT_TRUE(preview.IsSongLockHeld());
}

TEST(EventBufferRealTimeTest, AFixedBufferFilledOnAMarkedThreadDropsWhatDoesNotFit)
{
	EventBuffer buffer;
	ASSERT_TRUE(buffer.SetFixedCapacity(4));
	PlatRealTimeMark realTime;
	for (int32 i = 0; i < 10; i++)
		buffer.AddAtTick(i, 0x90, 100, 60);
	EXPECT_EQ(buffer.CountEvents(), 4);
	EXPECT_EQ(buffer.DroppedEvents(), 6);
}

#ifndef NDEBUG
TEST_F(SongLockCheckTest, WithoutTheSongLockTheFileTheHistoryAndThePublishStopTheProgram)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	{
		PAutoLocker song(&fSongLock);
		ASSERT_EQ(fComposition.Save(fPath.c_str()), P_OK);
	}
	struct Case {
		const char* name;
		void (*run)(Composition* composition, const char* path);
	} cases[] = {
		{"Save", [](Composition* composition, const char* path) { (void)composition->Save(path); }},
		{"Load", [](Composition* composition, const char* path) { (void)composition->Load(path); }},
		{"StoreComposition",
			[](Composition* composition, const char*) {
				History history;
				history.Open(nullptr);
				(void)history.StoreComposition("Edit", composition);
			}},
		// The player's publish reads the tracks another thread's edit would change.
		{"PrepareWindows",
			[](Composition* composition, const char*) { (void)composition->PrepareWindows(); }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_DEATH(c.run(&fComposition, fPath.c_str()), "check failed: .*IsSongLockHeld\\(\\)");
	}
}

TEST_F(SongLockCheckTest, AControllerLaneOfTheEditorsSongChangesOnlyInsideAnEdit)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	fComposition.SetEditsRequired(true);
	Track* track = fComposition.TrackAt(0);
	MIDIController* lane = nullptr;
	{
		DocumentEdit edit(&fComposition);
		lane = track->AddControllerLane(7, 100, nullptr, 0, 0);
		ASSERT_NE(lane, nullptr);
		EXPECT_EQ(lane->AddPoint(256, 50.0f, 0, 0), 1);
	}
	struct Case {
		const char* name;
		void (*run)(MIDIController* subject);
	} cases[] = {
		{"AddPoint", [](MIDIController* subject) { (void)subject->AddPoint(512, 60.0f, 0, 0); }},
		{"RemovePoint", [](MIDIController* subject) { subject->RemovePoint(1); }},
		{"DrawLinearRamp",
			[](MIDIController* subject) { subject->DrawLinearRamp(0, 10.0f, 1024, 90.0f, 64); }},
		{"OffsetValues",
			[](MIDIController* subject) { subject->OffsetValues(5.0f, -1, -1, -1, -1); }},
		{"ClampValues",
			[](MIDIController* subject) { subject->ClampValues(0, 1024, 0.0f, 64.0f); }},
		{"ClearPoints", [](MIDIController* subject) { subject->ClearPoints(); }},
		{"SetController", [](MIDIController* subject) { subject->SetController(10, -1, nullptr); }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_DEATH(c.run(lane), "check failed: .*IsEditOpen\\(\\)");
	}

	// A lane read back with its track is checked as one added is.
	{
		PAutoLocker song(&fSongLock);
		ASSERT_EQ(fComposition.Save(fPath.c_str()), P_OK);
		DocumentEdit edit(&fComposition);
		ASSERT_EQ(fComposition.Load(fPath.c_str()), P_OK);
	}
	MIDIController* read = fComposition.TrackAt(0)->ControllerLaneAt(0);
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(read->CountPoints(), 2);
	EXPECT_DEATH(read->RemovePoint(1), "check failed: .*IsEditOpen\\(\\)");

	// A lane taken out of its track is no longer the song's.
	MIDIController* removed = nullptr;
	{
		DocumentEdit edit(&fComposition);
		removed = fComposition.TrackAt(0)->RemoveControllerLaneByNumber(7, 0);
	}
	ASSERT_EQ(removed, read);
	removed->RemovePoint(1);
	EXPECT_EQ(removed->CountPoints(), 1);
	delete removed;
}

TEST_F(SongLockCheckTest, PublishingForThePlayerNeedsTheRenderLockAndNoRealTimeThread)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	Track* track = fComposition.TrackAt(0);
	EXPECT_DEATH((void)track->PublishPlayerEvents(), "check failed: .*IsLockedByCurrentThread");
	EXPECT_DEATH(
		{
			PAutoLocker render(fComposition.RenderLocker());
			PlatRealTimeMark realTime;
			(void)track->PublishPlayerEvents();
		},
		"check failed: !PlatIsRealTimeThread\\(\\)");
}

TEST(EventBufferRealTimeDeathTest, GrowingOnAMarkedThreadStopsTheProgram)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(
		{
			EventBuffer buffer;
			PlatRealTimeMark realTime;
			for (int32 i = 0; i <= EventBuffer::kInitialCapacity; i++)
				buffer.AddAtTick(i, 0x90, 100, 60);
		},
		"check failed: !PlatIsRealTimeThread\\(\\)");
}
#endif

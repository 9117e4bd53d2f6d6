// The news of the edits: what they change reaches the views once per event, from the view that
// handled the user's action and only once it has, or from the root context when no view did.
#include "app/edits/ChangeNotice.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/StubEditorServices.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "framework/PContext.h"
#include "framework/PLocker.h"
#include "support/Wait.h"

namespace {

struct Heard {
	std::string event;
	Context* publisher;
	void* object;

	bool operator==(const Heard&) const = default;
};

// What one context hears of the change events, on whatever thread they are published.
class Ear {
public:
	explicit Ear(Context* context)
	{
		for (Subscription& subscription : fSubscriptions) {
			subscription.ear = this;
			context->SubscribeEvent(subscription.event, &Ear::_Hear, &subscription);
		}
	}

	std::vector<Heard> Heards()
	{
		std::lock_guard<std::mutex> hold(fLock);
		return fHeard;
	}

private:
	struct Subscription {
		const char* event;
		Ear* ear;
	};

	static void _Hear(void* cookie, Context* publisher, void* object, int32, PMessage*)
	{
		auto* subscription = static_cast<Subscription*>(cookie);
		std::lock_guard<std::mutex> hold(subscription->ear->fLock);
		subscription->ear->fHeard.push_back({subscription->event, publisher, object});
	}

	Subscription fSubscriptions[6] = {{kSongStructureChanged, nullptr},
		{kTrackContentsChanged, nullptr}, {kTrackPropertiesChanged, nullptr},
		{kTrackMuteSoloChanged, nullptr}, {kFragmentDataChanged, nullptr},
		{kPhrasePropertiesChanged, nullptr}};
	std::mutex fLock;
	std::vector<Heard> fHeard;
};

class SongNewsEditor : public StubEditorServices {
public:
	SongNewsEditor() { SetEditorServices(this); }
	~SongNewsEditor() override { EndEditorServices(this); }

	PLocker* SongLock() override { return &fLock; }
	Composition* CurrentComposition() override { return fHasSong ? &fSong : nullptr; }
	Context* RootContext() override { return &fRoot; }

	Context fRoot{nullptr, "newsroot", false};
	bool fHasSong = true;

private:
	PLocker fLock{"songlock"};
	Composition fSong;
};

class ChangeNoticeTest : public ::testing::Test {
protected:
	SongNewsEditor fEditor;
	Context fView{&fEditor.fRoot, "newsview", false};
	Context fOther{&fEditor.fRoot, "newsother", false};
	Ear fViewEar{&fView};
	Ear fOtherEar{&fOther};
	int fTrackA = 0;
	int fTrackB = 0;
};

}  // namespace

TEST_F(ChangeNoticeTest, TheEditsOfOneActionAreHeardOnceEachWhenTheViewHasHandledIt)
{
	{
		ChangeNotice notice(&fView, false);
		{
			SongEdit edit;
			ASSERT_TRUE(edit.IsOpen());
			edit.Tell(kTrackContentsChanged, &fTrackA);
			{
				// An inner edit's news goes with the outer edit's; another track makes the
				// event one of more than one track.
				SongEdit inner;
				inner.Tell(kTrackContentsChanged, &fTrackB);
				inner.Tell(kFragmentDataChanged, &fTrackA);
			}
			edit.Tell(kFragmentDataChanged, &fTrackA);
		}
		{
			SongEdit second;
			second.Tell(kSongStructureChanged);
			second.Tell(kTrackContentsChanged, &fTrackA);
		}
		EXPECT_TRUE(fOtherEar.Heards().empty()) << "news went out before the view was done";
	}
	const std::vector<Heard> expected = {{kTrackContentsChanged, &fView, nullptr},
		{kFragmentDataChanged, &fView, &fTrackA}, {kSongStructureChanged, &fView, nullptr}};
	EXPECT_EQ(fOtherEar.Heards(), expected);
	EXPECT_TRUE(fViewEar.Heards().empty()) << "the view heard its own news";
}

TEST_F(ChangeNoticeTest, TheInnermostNoticeTakesTheNewsAndAViewHearsWhatItAsksFor)
{
	{
		ChangeNotice outer(&fOther, false);
		{
			ChangeNotice inner(&fView, true);
			SongEdit edit;
			edit.Tell(kTrackMuteSoloChanged, &fTrackB);
		}
		EXPECT_TRUE(outer.Events().IsEmpty());
		const std::vector<Heard> expected = {{kTrackMuteSoloChanged, &fView, &fTrackB}};
		EXPECT_EQ(fViewEar.Heards(), expected);
		EXPECT_EQ(fOtherEar.Heards(), expected);
		// News no edit told (a lane's, posted) goes with the rest; of its own news the outer
		// publisher hears only the event it asked for.
		outer.Tell(kTrackContentsChanged);
		outer.AlsoHears(kTrackContentsChanged);
		SongEdit edit;
		edit.Tell(kSongStructureChanged);
	}
	const std::vector<Heard> viewHeard = {{kTrackMuteSoloChanged, &fView, &fTrackB},
		{kTrackContentsChanged, &fOther, nullptr}, {kSongStructureChanged, &fOther, nullptr}};
	EXPECT_EQ(fViewEar.Heards(), viewHeard);
	const std::vector<Heard> otherHeard = {{kTrackMuteSoloChanged, &fView, &fTrackB},
		{kTrackContentsChanged, &fOther, nullptr}};
	EXPECT_EQ(fOtherEar.Heards(), otherHeard);
}

TEST_F(ChangeNoticeTest, AnEditNoViewHandlesIsHeardFromTheRootAfterItEnds)
{
	{
		SongEdit edit;
		edit.Tell(kTrackPropertiesChanged, &fTrackA);
		// Made later on the shared context looper: nothing is heard while the edit is open.
		EXPECT_TRUE(fOtherEar.Heards().empty());
	}
	ASSERT_TRUE(WaitUntil([this] { return !fViewEar.Heards().empty(); }));
	const std::vector<Heard> expected = {{kTrackPropertiesChanged, &fEditor.fRoot, &fTrackA}};
	EXPECT_EQ(fViewEar.Heards(), expected);
	ASSERT_TRUE(WaitUntil([this] { return !fOtherEar.Heards().empty(); }));
	EXPECT_EQ(fOtherEar.Heards(), expected);
}

TEST_F(ChangeNoticeTest, AnEditThatCouldNotOpenTellsNothing)
{
	fEditor.fHasSong = false;
	ChangeNotice notice(&fView, true);
	SongEdit edit;
	ASSERT_FALSE(edit.IsOpen());
	edit.Tell(kSongStructureChanged);
	edit.End();
	EXPECT_TRUE(notice.Events().IsEmpty());
}

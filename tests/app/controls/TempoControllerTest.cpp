// The tempo field: tap tempo from the Tap button's presses on a clock the test plays, runs broken
// by pauses, the clamped range, and the selector's change message.
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/UITempoController.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuSelector.h"

#include "ControllerTestSupport.h"

namespace {

constexpr uint32 kTempo = FourCC('S', 'S', 'b', 'p');

std::atomic<ptime_t> sNow{0};

ptime_t TestClock()
{
	return sNow.load();
}

class TempoTest : public ControllerTest {
protected:
	void SetUp() override
	{
		ControllerTest::SetUp();
		UITempoController::SetTapClock(TestClock);
		tempo = AttachLaidOut(new UITempoController(PRect(), "SSbpm", "Tempo (BPM):", kTempo,
								  nullptr, nullptr),
			PPoint(20, 20));
	}
	void TearDown() override
	{
		UITempoController::SetTapClock(nullptr);
		ControllerTest::TearDown();
	}

	UITempoController* tempo = nullptr;
};

}  // namespace

TEST_F(TempoTest, FiveTapsHalfASecondApartGiveOneHundredAndTwenty)
{
	PostedMessages posted(Window(), kTempo);
	tempo->SetTempo(90);
	const PPoint tap = Centre(tempo->TapButton()->Frame());
	sNow = 50000000;
	for (int32 i = 0; i < 4; i++) {
		Click(tap);
		sNow += 500000;
	}
	EXPECT_EQ(tempo->Tempo(), 90);
	EXPECT_EQ(posted.Count(), 0);
	Click(tap);
	EXPECT_EQ(tempo->Tempo(), 120);
	EXPECT_STREQ(tempo->Selector()->Label(), "120.00");
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 1; }));
	EXPECT_EQ(posted.At(0)->GetPointer("tempocontroller"), tempo);
	float unused = 0;
	EXPECT_NE(posted.At(0)->FindFloat("tempo", &unused), P_OK);

	// A pause of more than three seconds starts again: four more taps change nothing.
	tempo->SetTempo(90);
	sNow += 3000001;
	for (int32 i = 0; i < 4; i++) {
		Click(tap);
		sNow += 250000;
	}
	EXPECT_EQ(tempo->Tempo(), 90);
	EXPECT_EQ(tempo->TapCount(), 4);
	EXPECT_EQ(posted.Count(), 1);
}

TEST_F(TempoTest, TheLastFiveTapsSetTheTempoWithinItsRange)
{
	const struct {
		ptime_t interval;
		float tempo;
	} cases[] = {
		{500000, 120}, {3000000, 20},  // three seconds apart still count
		{10000, 1200},                 // 6000 beats a minute are held at the top
		{0, 1200},                     // taps at one instant divide by nothing
	};
	ptime_t now = 1000000000;
	for (const auto& test : cases) {
		tempo->SetTempo(100);
		now += 10000000;
		for (int32 i = 0; i < 5; i++)
			tempo->Tap(now + i * test.interval);
		EXPECT_FLOAT_EQ(tempo->Tempo(), test.tempo) << test.interval;
		now += 5 * test.interval;
	}
	// From the fifth tap on, the window slides: the sixth tap uses the last five.
	tempo->Tap(now + 10000000);
	for (int32 i = 1; i < 5; i++)
		tempo->Tap(now + 10000000 + i * 600000);
	EXPECT_FLOAT_EQ(tempo->Tempo(), 100);
	tempo->Tap(now + 10000000 + 5 * 600000 - 100000);
	EXPECT_FLOAT_EQ(tempo->Tempo(), (float)(60000000.0 / ((2400000 + 500000 - 600000) >> 2)));
}

TEST_F(TempoTest, TheSelectorPostsItsTempoAndTheStateReachesEveryPart)
{
	PostedMessages posted(Window(), kTempo);
	tempo->SetTempo(120);
	Wheel(InValueBox(tempo->Selector()), 1);
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 1; }));
	EXPECT_EQ(posted.At(0)->GetFloat("tempo"), tempo->Tempo());
	EXPECT_NE(tempo->Tempo(), 120);

	tempo->SetTempo(5000);
	EXPECT_EQ(tempo->Tempo(), 1200);
	tempo->SetLabel("Unset");
	EXPECT_STREQ(tempo->Selector()->Label(), "Unset");
	tempo->SetEnabled(false);
	EXPECT_FALSE(tempo->Selector()->IsEnabled());
	EXPECT_FALSE(tempo->TapButton()->IsEnabled());
	EXPECT_TRUE(tempo->IsEnabled());
}

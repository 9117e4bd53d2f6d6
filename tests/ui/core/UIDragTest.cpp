// Drags between the program's own windows: the message stays in the process and arrives at the
// window under the pointer with the drop point in that window's coordinates.
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "framework/LooperTestSupport.h"
#include "ui/core/UIToolkitServices.h"

#include "UITestSupport.h"

TEST(UIDragTest, AnInternalDragArrivesAtTheWindowUnderThePointer)
{
	InstallToolkitServices();
	HeadlessWindow source(PRect(100, 100, 420, 340));
	HeadlessWindow target(PRect(600, 100, 920, 340));
	struct Seen {
		std::mutex lock;
		std::string name;
		PPoint point;
		TestLatch latch;
	} seen;
	ASSERT_EQ(target->AddHandler(
				  FourCC('D', 'R', 'p', 'h'),
				  [](void* cookie, PMessage* message) {
					  Seen* s = static_cast<Seen*>(cookie);
					  {
						  std::lock_guard<std::mutex> hold(s->lock);
						  const char* name = message->GetString("name", 0);
						  s->name = name != nullptr ? name : "";
						  (void)message->FindPoint("drop_point", &s->point);
					  }
					  s->latch.Open();
					  return true;
				  },
				  &seen),
		P_OK);
	PMessage phrase(FourCC('D', 'R', 'p', 'h'));
	phrase.AddString("name", "riff");
	source.Native()->SetPointer(20, 20, 1);
	std::thread drag([&] { StartDrag(source.Get(), &phrase, nullptr, PPoint()); });
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	// The pointer goes over the target window (its client (30, 40)) and the button comes up.
	source.Native()->SetPointer(500 + 30, 40, 0);
	drag.join();
	ASSERT_TRUE(seen.latch.Wait());
	std::lock_guard<std::mutex> hold(seen.lock);
	EXPECT_EQ(seen.name, "riff");
	EXPECT_EQ(seen.point.x, 30);
	EXPECT_EQ(seen.point.y, 40);
}

// Timed animations of a window: the list of running step functions with its lock, the rule that
// a new animation of a layer replaces the running one, the stepping with one exact last step,
// and the arithmetic of layer animations (fades, moves with ease-out, whole-pixel edges).
#pragma once

#include <vector>

#include "framework/PLocker.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"

// Called with the elapsed microseconds since the animation's start; false ends the animation.
typedef bool (*UIAnimationStep)(void* cookie, int64 elapsed);
// Frees a cookie whose animation is replaced or removed; a step function that ends its
// animation (its last step, or returning false) frees the cookie itself.
typedef void (*UIAnimationRelease)(void* cookie);

struct UIAnimation {
	UIAnimationStep step = nullptr;
	UIAnimationRelease release = nullptr;
	void* cookie = nullptr;
	// The layer (or other object) the animation moves: a newer animation of the same key whose
	// start lies in this one's span replaces it. Null never replaces.
	const void* key = nullptr;
	int64 start = 0;  // microseconds of system time
	int64 end = 0;    // start + duration, 0 without an end
};

class UIAnimationList {
public:
	UIAnimationList();
	~UIAnimationList();

	UIAnimationList(const UIAnimationList&) = delete;
	UIAnimationList& operator=(const UIAnimationList&) = delete;

	// Adds an animation starting at start (duration 0: no end); null when the list's lock is
	// being destroyed. Running animations of the same key whose span holds start are removed.
	UIAnimation* Add(UIAnimationStep step, int64 start, uint32 duration, void* cookie,
		const void* key, UIAnimationRelease release = nullptr);
	// Removes and deletes the entry; nothing when it is not listed (any more).
	void Remove(UIAnimation* entry);
	// Removes and deletes every animation of the key (their cookies released); returns how many.
	int32 RemoveAllFor(const void* key);
	// Runs every due animation once at now. Entries whose end has passed get one last step with
	// elapsed = end - start exactly and are removed; steps may add or remove entries.
	void Step(int64 now);

	int32 CountItems();
	bool HasAnimationFor(const void* key);
	PLocker* Lock() { return &fLock; }

private:
	int32 _IndexOf(const UIAnimation* entry) const;
	static void _Discard(UIAnimation* entry);

	PLocker fLock;
	std::vector<UIAnimation*> fEntries;
};

// The arithmetic of a layer animation at elapsed microseconds of duration.
struct UILayerMotion {
	int64 duration = 0;
	bool fade = false;
	float alphaFrom = 0;
	float alphaTo = 1;
	bool move = false;
	PRect rectFrom;
	PRect rectTo;
	bool easeOut = false;

	// elapsed / duration in double precision (1 at the last step, also for duration 0).
	double Progress(int64 elapsed) const;
	float AlphaAt(int64 elapsed) const;
	// Each edge floor(from + 0.5 + (to - from) * t), t eased when easeOut is set.
	PRect RectAt(int64 elapsed) const;
};

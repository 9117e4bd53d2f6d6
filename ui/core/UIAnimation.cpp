// The animation list of a window and the arithmetic of layer animations.
#include "UIAnimation.h"

#include <cmath>

// Holds a window's animations in the order they were added and drives them under one lock. Add
// appends an entry after dropping those of its key whose span holds the new start, Step calls the
// entries that are due, and Remove and RemoveAllFor end them early. Step keeps the lock while step
// functions run, so a step that adds or removes entries enters the lock again on the same thread.
UIAnimationList::UIAnimationList() : fLock("anim")
{
}

UIAnimationList::~UIAnimationList()
{
	// Entries still listed get no last step, just their release. No lock is taken, so no other
	// thread may use the list by now.
	for (UIAnimation* entry : fEntries)
		_Discard(entry);
}

void UIAnimationList::_Discard(UIAnimation* entry)
{
	if (entry->release != nullptr)
		entry->release(entry->cookie);
	delete entry;
}

// Compares pointers without reading through them, so Remove and Step can ask about an entry that
// may have left the list.
int32 UIAnimationList::_IndexOf(const UIAnimation* entry) const
{
	for (size_t i = 0; i < fEntries.size(); i++) {
		if (fEntries[i] == entry)
			return (int32)i;
	}
	return -1;
}

UIAnimation* UIAnimationList::Add(UIAnimationStep step, int64 start, uint32 duration, void* cookie,
	const void* key, UIAnimationRelease release)
{
	PAutoLocker hold(&fLock);
	// On this refusal the cookie is not released; it stays with the caller.
	if (!hold.IsLocked() || step == nullptr)
		return nullptr;
	UIAnimation* entry = new UIAnimation;
	entry->step = step;
	entry->release = release;
	entry->cookie = cookie;
	entry->key = key;
	entry->start = start;
	entry->end = duration != 0 ? start + (int64)duration : 0;
	if (key != nullptr) {
		for (size_t i = 0; i < fEntries.size();) {
			UIAnimation* other = fEntries[i];
			// The span is half open: an entry running from 1000 to 1500 is replaced by a start of
			// 1499 but not of 1500. Endless entries are not replaced here.
			if (other->key == key && other->end != 0 && other->start <= start
				&& start < other->end) {
				_Discard(other);
				fEntries.erase(fEntries.begin() + (ptrdiff_t)i);
			} else
				i++;
		}
	}
	fEntries.push_back(entry);
	return entry;
}

void UIAnimationList::Remove(UIAnimation* entry)
{
	PAutoLocker hold(&fLock);
	if (!hold.IsLocked())
		return;
	const int32 index = _IndexOf(entry);
	if (index < 0)
		return;
	fEntries.erase(fEntries.begin() + index);
	_Discard(entry);
}

int32 UIAnimationList::RemoveAllFor(const void* key)
{
	PAutoLocker hold(&fLock);
	// A null key is refused because it would match the entries that were added without a key.
	if (!hold.IsLocked() || key == nullptr)
		return 0;
	int32 removed = 0;
	for (size_t i = 0; i < fEntries.size();) {
		UIAnimation* entry = fEntries[i];
		if (entry->key == key) {
			fEntries.erase(fEntries.begin() + (ptrdiff_t)i);
			_Discard(entry);
			removed++;
		} else
			i++;
	}
	return removed;
}

void UIAnimationList::Step(int64 now)
{
	PAutoLocker hold(&fLock);
	if (!hold.IsLocked())
		return;
	size_t i = 0;
	while (i < fEntries.size()) {
		UIAnimation* entry = fEntries[i];
		if (entry->start > now) {
			i++;
			continue;
		}
		// With start 1000, end 1500 and now 1720, the step gets 500 rather than 720, so the motion
		// lands exactly on its final state.
		const bool last = entry->end != 0 && now >= entry->end;
		const int64 elapsed = last ? entry->end - entry->start : now - entry->start;
		const bool goOn = entry->step(entry->cookie, elapsed);
		// The step may have removed its own entry or others: find where the walk stands.
		const int32 index = _IndexOf(entry);
		// The entry is gone and its successor has moved into slot i, so i is not advanced.
		if (index < 0) {
			if (i > fEntries.size())
				i = fEntries.size();
			continue;
		}
		if (last || !goOn) {
			// A plain delete instead of _Discard: the step that ended its animation has freed the
			// cookie, and a release would free it twice.
			fEntries.erase(fEntries.begin() + index);
			delete entry;
			i = (size_t)index;
		} else
			i = (size_t)index + 1;
	}
}

int32 UIAnimationList::CountItems()
{
	PAutoLocker hold(&fLock);
	return (int32)fEntries.size();
}

bool UIAnimationList::HasAnimationFor(const void* key)
{
	PAutoLocker hold(&fLock);
	for (const UIAnimation* entry : fEntries) {
		if (entry->key == key)
			return true;
	}
	return false;
}

double UILayerMotion::Progress(int64 elapsed) const
{
	if (duration <= 0)
		return 1.0;
	return (double)elapsed / (double)duration;
}

// Linear even when easeOut is set; the easing applies to RectAt alone.
float UILayerMotion::AlphaAt(int64 elapsed) const
{
	return (float)(alphaFrom + (alphaTo - alphaFrom) * Progress(elapsed));
}

PRect UILayerMotion::RectAt(int64 elapsed) const
{
	double t = Progress(elapsed);
	if (easeOut)
		t = 1.0 - (1.0 - t) * (1.0 - t);
	auto edge = [t](float from, float to) {
		// Adding 0.5 before floor rounds to the nearest whole pixel, also below zero: from -3 at t
		// = 0 gives floor(-2.5) = -3, where a cast to an integer would give -2.
		return std::floor((float)((double)from + 0.5 + ((double)to - (double)from) * t));
	};
	return PRect(edge(rectFrom.left, rectTo.left), edge(rectFrom.top, rectTo.top),
		edge(rectFrom.right, rectTo.right), edge(rectFrom.bottom, rectTo.bottom));
}

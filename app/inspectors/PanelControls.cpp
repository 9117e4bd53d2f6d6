// The registry of live panel controls.
#include "PanelControls.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "phrases/Modificator.h"
#include "ui/core/UIElement.h"

namespace {

// Maps the address of each live control to its kind and a serial under one mutex. Panels register
// what they build, messages carry address and serial, and receivers look both up before they use
// the pointer.
std::mutex sLock;
int32 sNextSerial = 1;

// Kind and serial of every live control.
std::unordered_map<const void*, std::pair<int32, int32>>& Live()
{
	static std::unordered_map<const void*, std::pair<int32, int32>> sLive;
	return sLive;
}

}  // namespace

int32 RegisterPanelControl(const void* control, int32 kind)
{
	if (control == nullptr)
		return 0;
	std::lock_guard<std::mutex> hold(sLock);
	const int32 serial = sNextSerial++;
	// Serials wrap after two billion registrations; 0 stays "any".
	if (sNextSerial <= 0)
		sNextSerial = 1;
	// Assignment, not insertion: registering an address again replaces its kind and serial, so
	// messages with the earlier serial stop matching.
	Live()[control] = {kind, serial};
	return serial;
}

void UnregisterPanelControl(const void* control)
{
	std::lock_guard<std::mutex> hold(sLock);
	Live().erase(control);
}

bool IsPanelControl(const void* control, int32 kind, int32 serial)
{
	if (control == nullptr)
		return false;
	std::lock_guard<std::mutex> hold(sLock);
	// Only the address is compared and the control itself is not read, so a pointer to a deleted
	// one can be asked about.
	const auto found = Live().find(control);
	return found != Live().end() && found->second.first == kind
		&& (serial == 0 || found->second.second == serial);
}

int32 PanelControlSerial(const void* control)
{
	std::lock_guard<std::mutex> hold(sLock);
	const auto found = Live().find(control);
	return found != Live().end() ? found->second.second : 0;
}

void RedrawFunctionDisplays(Modificator* variation)
{
	if (variation == nullptr)
		return;
	for (int32 i = 0; i < variation->fCount && i < kModificatorMaxParams; i++) {
		if (variation->ParamDefinition(i).fKind != kParamKindFunctionDisplay)
			continue;
		// The parameter may still hold the address of a deleted display, so the registry is asked
		// before the cast.
		void* control = variation->fParams[i].fBoundControl;
		if (IsPanelControl(control, kPanelFunctionDisplay))
			static_cast<UIElement*>(control)->Invalidate(false);
	}
}

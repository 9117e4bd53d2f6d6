// The registry of live panel controls.
#include "PanelControls.h"

#include <mutex>
#include <unordered_map>

#include "phrases/Modificator.h"
#include "ui/core/UIElement.h"

namespace {

std::mutex sLock;

std::unordered_map<const void*, int32>& Live()
{
	static std::unordered_map<const void*, int32> sLive;
	return sLive;
}

}  // namespace

void RegisterPanelControl(const void* control, int32 kind)
{
	if (control == nullptr)
		return;
	std::lock_guard<std::mutex> hold(sLock);
	Live()[control] = kind;
}

void UnregisterPanelControl(const void* control)
{
	std::lock_guard<std::mutex> hold(sLock);
	Live().erase(control);
}

bool IsPanelControl(const void* control, int32 kind)
{
	if (control == nullptr)
		return false;
	std::lock_guard<std::mutex> hold(sLock);
	const auto found = Live().find(control);
	return found != Live().end() && found->second == kind;
}

void RedrawFunctionDisplays(Modificator* variation)
{
	if (variation == nullptr)
		return;
	for (int32 i = 0; i < variation->fCount && i < kModificatorMaxParams; i++) {
		if (variation->ParamDefinition(i).fKind != kParamKindFunctionDisplay)
			continue;
		void* control = variation->fParams[i].fBoundControl;
		if (IsPanelControl(control, kPanelFunctionDisplay))
			static_cast<UIElement*>(control)->Invalidate(false);
	}
}

// A floating window layer that shows one ready-made element without tabs, title or close box
// (key help, credits, release notes). It fades in when shown; 'clos' fades it out, removes the
// layer and deletes the context together with its content.
#pragma once

#include "framework/PContext.h"
#include "framework/PPoint.h"

class UIElement;
class UIWindow;
struct UILayer;

// Option bits of UISimpleLayer::SetOptions.
enum : uint32 {
	kSimpleLayerCloseOnClick = 0x1,  // a click on the content posts 'clos'
	kSimpleLayerFadeIn = 0x2,
	kSimpleLayerGrowIn = 0x4,     // the frame grows from a 20 x 20 square
	kSimpleLayerFadeOut = 0x8,    // on 'clos'
	kSimpleLayerShrinkOut = 0x10  // on 'clos': back to the 20 x 20 square
};

// The placement that centres the layer in the window's client area.
constexpr uint32 kSimpleLayerCentred = 0x20;
constexpr uint32 kSimpleLayerClose = FourCC('c', 'l', 'o', 's');

// On the window's looper thread; the fades run on the window's animation thread.
class UISimpleLayer : public Context {
public:
	// A context without a looper of its own; no content, options 0.
	UISimpleLayer(Context* parent, const char* name);
	~UISimpleLayer() override;

	void SetOptions(uint32 options) { fOptions = options; }
	uint32 Options() const { return fOptions; }
	// With kSimpleLayerCloseOnClick the content must be a UIRoundedBackground. The content
	// becomes the layer's once shown, and this context its target.
	void SetContent(UIElement* content);
	UIElement* Content() const { return fContent; }
	UILayer* Layer() const { return fLayer; }

	// Shows the content as a layer at the position (window coordinates; centred for
	// kSimpleLayerCentred) with the placement's anchor bits; nothing without content. Shown once.
	void Show(UIWindow* window, PPoint position, uint32 placement, float alpha, uint32 pageMask);
	// 'clos' closes and deletes this context; everything else goes to the context's handler.
	bool MessageReceived(PMessage* message) override;

private:
	void _Close();

	UIElement* fContent;
	uint32 fOptions;
	UILayer* fLayer;
	UIWindow* fWindow;
};

// A one-line text field with an optional label; a press opens the in-place edit box over the
// field, and every typed change and Enter is posted.
#pragma once

#include <atomic>

#include "framework/PColor.h"
#include "ui/core/UIElement.h"

#include "UIControlGuard.h"

class EditBoxRequest;
class PMessage;
class PText2;
class UITextControl;

typedef void (*TextControlHook)(UITextControl* control);

enum : uint32 {
	kTextFieldLineHeight = 0x1,
	kTextFieldEdges = 0x40,
	kTextFieldActiveEdges = 0x80,
	kTextFieldLabelAbove = 0x100,
	kTextFieldReadOnly = 0x800
};

class UITextControl : public UIElement {
public:
	static constexpr size_t kBufferSize = 4096;

	UITextControl(PRect frame, const char* name, const char* label, float divider, uint32 flags,
		const PMessage* message);
	UITextControl(PRect frame, const char* name, const char* label, float divider, uint32 flags,
		TextControlHook enterHook, TextControlHook changeHook);
	~UITextControl() override;

	void Draw(PBitmap* target) override;
	void MouseDown(const UIMouseEvent& event) override;
	void MouseMoved(PPoint point, UITransit transit, PMessage* drag) override;
	void MouseDownElsewhere(const UIMouseEvent& event) override;
	void CalcPreferredSize() override;
	void MoveTo(PPoint point, bool invalidate) override;
	void ResizeTo(float width, float height, bool invalidate) override;
	void Notice(uint32 code) override;
	// An editable field, pressed in the middle of its text.
	bool TakesKeyFocus(PPoint* pressAt) const override;

	// The live text while an edit is open, else the shown one.
	const char* Text() const;
	void SetText(const char* text);
	const char* Label() const;
	void SetLabel(const char* label);
	float Divider() const { return fDivider; }
	void SetDivider(float divider);
	void SetEdgeColors(bool active, PColor left, PColor top, PColor right, PColor bottom);
	void SetEdgeColors(bool active, const PColor* left, const PColor* top, const PColor* right,
		const PColor* bottom);
	void SetFillColor(bool active, PColor colour);
	void SetFillColor(bool active, const PColor* colour);
	void SetDefaultEdgeColors(bool active);
	void SetDefaultFillColor(bool active);
	uint32 ControlFlags() const { return fFlags; }
	void CloseEdit();
	void Relayout();
	PRect FieldRect() const { return fField; }
	bool IsEditOpen() const { return fEditOpen; }
	bool IsPressed() const { return fPressed; }

	// Edit box callbacks, on the box's thread; the cookie is the control.
	static void OnEditChanged(EditBoxRequest* request, void* cookie);
	static void OnEditEnter(EditBoxRequest* request, void* cookie);

private:
	void _Init(PRect frame, const char* label);
	float _Divider(float* labelHeight);
	PRect _FieldRect(float divider, float labelHeight) const;
	void _Post(bool enter);

	float fDivider;
	PText2* fLabel;
	char* fBuffer;
	TextControlHook fEnterHook;
	TextControlHook fChangeHook;
	PRect fField;
	float fInsetX, fInsetY;
	PText2* fText;
	float fLabelHeight;
	EditBoxRequest* fRequest;
	// Set and cleared by the press; drawn by the window thread.
	std::atomic<bool> fPressed;
	// Set and cleared by the press that runs the box; read from any thread.
	std::atomic<bool> fEditOpen;
	// Enter was pressed in the box: told once the field shows the text typed.
	std::atomic<bool> fEnterPending;
	PMessage* fMessage;
	uint32 fFlags;
	float fFieldWidth;
	float fFieldHeight;
	float fLineHeight;
	int32 fLabelAbove;
	PColor fEdges[2][4];
	PColor fFill[2];
	UIControlGuard fGuard;
};

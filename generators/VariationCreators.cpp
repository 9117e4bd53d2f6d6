// The variation creators.
#include "VariationCreators.h"

#include "phrases/Modificator.h"

#include "VariationRegistry.h"

namespace {

// Allocates a Modificator and runs one variation's define function on it; the public creators
// differ only in the function they pass. The define function's result is ignored, because the
// object it filled is returned directly.
Modificator* NewDefined(Modificator* (*define)(Modificator*))
{
	Modificator* modificator = new Modificator;
	define(modificator);
	return modificator;
}

}  // namespace

Modificator* NewExpression()
{
	return NewDefined(DefineExpression);
}

Modificator* NewAudioGain()
{
	return NewDefined(DefineAudioGain);
}

Modificator* NewStaccatoLegato()
{
	return NewDefined(DefineStaccatoLegato);
}

Modificator* NewTranspose()
{
	return NewDefined(DefineTranspose);
}

Modificator* NewStrumming()
{
	return NewDefined(DefineStrumming);
}

Modificator* NewSwing()
{
	return NewDefined(DefineSwing);
}

// Building Modificators the way the define functions do, for the processor and chunk tests.
#pragma once

#include "framework/PStringUtils.h"
#include "phrases/Modificator.h"

// Appends a parameter with one constant value, as a define function does.
inline int32 DefineParam(Modificator* modificator, const char* key, float value,
	uint32 flags = kParamConstant, uint32 style = 0x1F)
{
	int32 index = modificator->fCount;
	ModificatorParam param = {};
	StrCopy(param.fKey, key);
	StrCopy(param.fFormat, "%.2f");
	param.fFlags = flags;
	param.fStyle = style;
	param.fMaximum = 1.0f;
	param.fLaneHeight = 48;
	modificator->SetParamDefinition(index, param);
	modificator->SetParamConstant(index, value);
	modificator->fCount = index + 1;
	return index;
}

inline void DefineModificator(Modificator* modificator, const char* name)
{
	modificator->SetName(name);
	modificator->SetDescription("test processor");
}

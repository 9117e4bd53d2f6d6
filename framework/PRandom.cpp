// Marsaglia and Zaman's universal generator: a lag-97/33 subtractive table of 24-bit fractions
// combined with an arithmetic sequence. One process-wide state, seeded before threads start.
#include "PRandom.h"

namespace {

constexpr int32 kTableSize = 97;
constexpr int32 kDefaultIJ = 1802;
constexpr int32 kDefaultKL = 9373;

// All values are multiples of 2^-24, so single-precision arithmetic on them is exact.
struct UniversalState {
	float u[kTableSize];
	float c;
	float cd;
	float cm;
	int32 i97;
	int32 j97;
	bool seeded;
};

UniversalState sState = {};

}  // namespace

void RandomSeed(int32 ij, int32 kl)
{
	if (ij < 0 || ij > 31328 || kl < 0 || kl > 30081) {
		ij = kDefaultIJ;
		kl = kDefaultKL;
	}
	int32 i = (ij / 177) % 177 + 2;
	int32 j = ij % 177 + 2;
	int32 k = (kl / 169) % 178 + 1;
	int32 l = kl % 169;
	for (int32 n = 0; n < kTableSize; n++) {
		float s = 0.0f;
		float t = 0.5f;
		for (int32 bit = 0; bit < 24; bit++) {
			int32 m = (((i * j) % 179) * k) % 179;
			i = j;
			j = k;
			k = m;
			l = (53 * l + 1) % 169;
			if ((l * m) % 64 >= 32)
				s += t;
			t *= 0.5f;
		}
		sState.u[n] = s;
	}
	sState.c = 362436.0f / 16777216.0f;
	sState.cd = 7654321.0f / 16777216.0f;
	sState.cm = 16777213.0f / 16777216.0f;
	sState.i97 = kTableSize - 1;
	sState.j97 = 32;
	sState.seeded = true;
}

void RandomSeedDefault()
{
	RandomSeed(kDefaultIJ, kDefaultKL);
}

static float NextUniform()
{
	float uni = sState.u[sState.i97] - sState.u[sState.j97];
	if (uni < 0.0f)
		uni += 1.0f;
	sState.u[sState.i97] = uni;
	if (--sState.i97 < 0)
		sState.i97 = kTableSize - 1;
	if (--sState.j97 < 0)
		sState.j97 = kTableSize - 1;
	sState.c -= sState.cd;
	if (sState.c < 0.0f)
		sState.c += sState.cm;
	uni -= sState.c;
	if (uni < 0.0f)
		uni += 1.0f;
	return uni;
}

float RandomFloat()
{
	if (!sState.seeded)
		RandomSeedDefault();
	return NextUniform();
}

int32 RandomFillArray(float* array, int32 count)
{
	if (array == nullptr || count <= 0)
		return 0;
	for (int32 i = 0; i < count; i++)
		array[i] = NextUniform();
	return count;
}

bool RandomIsSeeded()
{
	return sState.seeded;
}

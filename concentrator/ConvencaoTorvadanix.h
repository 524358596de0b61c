#pragma once
// The maker's 32-bit Windows library uses the Windows API convention;
// everywhere else the platform's own C convention.
#if defined(_WIN32) && !defined(_WIN64)
#define TORVADANIX_CONVENCAO __stdcall
#else
#define TORVADANIX_CONVENCAO
#endif

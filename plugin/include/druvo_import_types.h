// The host runtime's handle types and its calling convention.
#pragma once

#include <cstdint>

// 32-bit Windows plug-in hosts call plug-ins and are called by them with __stdcall.
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define RUVO_CALL __stdcall
#else
#define RUVO_CALL
#endif

// Such a host may also call with the stack aligned to 4 bytes only, while the engine's SSE2
// code keeps 16-byte values on the stack: every function that the host calls realigns it.
#if defined(_WIN32) && defined(__i386__)
#define RUVO_HOST_ENTRY __attribute__((force_align_arg_pointer))
#else
#define RUVO_HOST_ENTRY
#endif

// Opaque handle of a host value; 0 means no value.
using ValueHandle = std::uint32_t;
// Opaque handle of one call of a registered command.
using CallHandle = std::uint32_t;
// A command handler: takes its call and returns a new value, or 0 for no result.
using CommandHandler = ValueHandle(RUVO_CALL*)(CallHandle call);

// Lexiloom 2.0: include this header to use the whole library.
#ifndef LXLM_H
#define LXLM_H

#define LXLM_VERSION 0x0200

#include "LXSTR.H"
#include "LXLIST.H"

#endif

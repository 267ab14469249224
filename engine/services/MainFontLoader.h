// The main font load of the managed world (CManagedWorld::LoadFont): font type, font kind, its source and pictures.
#pragma once

#include "platform/win32/Types.h"

class CManagedWorld;

HRESULT LoadMainFont(CManagedWorld* pWorld, BYTE bForceCharset);

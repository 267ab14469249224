// GDI stock objects: the black brush of window-class backgrounds.
#include "platform/gdi/GdiRecords.h"

HGDIOBJ GetStockObject(int iObject)
{
    static SLayerBrush s_black = {GDI_OBJECT_BRUSH, 0, 0, 0};
    return iObject == BLACK_BRUSH ? &s_black : nullptr;
}

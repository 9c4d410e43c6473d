// CDC: a device context handle and the drawing the programs use.
#pragma once

#include "framework/AfxDefs.h"
#include "framework/CObject.h"

class CDC : public CObject {
public:
    CDC() : m_hDC(NULL) {}

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
    BOOL DrawIcon(POINT point, HICON hIcon) { return ::DrawIcon(m_hDC, point.x, point.y, hIcon); }

    HDC m_hDC;
};

// Message maps in MFC's style. A class declares DECLARE_MESSAGE_MAP() and its source file
// lists the messages it handles:
//     BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//         ON_WM_PAINT()
//         ON_WM_QUERYDRAGICON()
//     END_MESSAGE_MAP()
// A message goes to the first entry for it in the class's map, then in its base classes'
// maps. Each entry holds a small typed function that calls the handler, so no member
// function pointer is ever cast.
#pragma once

#include <type_traits>

#include "framework/AfxDefs.h"

class CWnd;

// Calls one handler: the window, the message's parameters; answers the message's result.
typedef LRESULT (*AFX_PMSG)(CWnd* pWnd, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // 0 with a null pfn ends the map
    UINT nCode;     // WM_COMMAND: the notification code
    UINT nID;       // WM_COMMAND: the control or command id
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // NULL for the root map
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace afx_detail {
template <class Pfn>
struct HandlerClass;
template <class C, class R>
struct HandlerClass<R (C::*)()> {
    using type = C;
};

// A handler without arguments whose result (if any) is the message's result.
template <auto pfn>
LRESULT CallNoArgs(CWnd* pWnd, WPARAM, LPARAM) {
    using Class = typename HandlerClass<decltype(pfn)>::type;
    Class* pThis = static_cast<Class*>(pWnd);
    if constexpr (std::is_void_v<decltype((pThis->*pfn)())>) {
        (pThis->*pfn)();
        return 0;
    } else {
        return (LRESULT)(pThis->*pfn)();
    }
}
}  // namespace afx_detail

#define DECLARE_MESSAGE_MAP()                        \
protected:                                           \
    static const AFX_MSGMAP* GetThisMessageMap();    \
    virtual const AFX_MSGMAP* GetMessageMap() const; \
                                                     \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        typedef theClass ThisClass;                     \
        typedef baseClass TheBaseClass;                 \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                         \
    { 0, 0, 0, NULL }                                                                             \
    }                                                                                             \
    ;                                                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

#define ON_WM_PAINT() {WM_PAINT, 0, 0, &afx_detail::CallNoArgs<&ThisClass::OnPaint>},
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0, &afx_detail::CallNoArgs<&ThisClass::OnQueryDragIcon>},
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, (UINT)(id), &afx_detail::CallNoArgs<&ThisClass::memberFxn>},

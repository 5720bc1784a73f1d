// The class factory, the root folder, its board enumerator and the boards' icon extractor.
#pragma once
#include <windows.h>
#include <shlobj.h>

// The factory's IClassFactory for DllGetClassObject (E_NOINTERFACE for other interfaces).
HRESULT GetFolderFactory(REFIID riid, void **ppv);
// Objects made by the root and the board folders (each hands out one reference).
HRESULT CreateTheFolder(REFIID riid, void **ppv);
HRESULT CreateEnumBoards(DWORD flags, REFIID riid, void **ppv);
HRESULT CreateExtractIcon(int board, REFIID riid, void **ppv);
HRESULT CreateBoardFolder(int board, REFIID riid, void **ppv);
HRESULT CreateTheView(REFIID riid, void **ppv);
HRESULT CreateBoardView(int board, REFIID riid, void **ppv);

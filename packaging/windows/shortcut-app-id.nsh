; Gives a shortcut file an application user model ID (the property
; System.AppUserModel.ID of the link's property store).
;   !insertmacro SetShortcutAppId "<link path>" "<identifier>"
; The shell's link object sets it through IPropertyStore. A shell whose link
; object does not keep properties (Wine's answers E_NOTIMPL) gets the same
; property written into the file as the link format stores it: a
; PropertyStoreDataBlock (MS-SHLLINK 2.5.7) holding one serialized property
; storage (MS-PROPSTORE) with the ID as a VT_LPWSTR, before the terminal block.
!include "LogicLib.nsh"
!include "Win\COM.nsh"
!include "Win\Propkey.nsh"

; PROPVARIANT with a pointer in its value (64-bit layout).
!define /ifndef APP_ID_PROPVARIANT (&i2,&i6,p,&i8)

!macro SetShortcutAppId LINK ID
  Push "${ID}"
  Push "${LINK}"
  Call SetShortcutAppId
!macroend

; Writes the low and high words of a 32-bit value.
!macro WriteDword HANDLE VALUE
  IntOp $9 ${VALUE} & 0xFFFF
  FileWriteWord ${HANDLE} $9
  IntOp $9 ${VALUE} >> 16
  FileWriteWord ${HANDLE} $9
!macroend

; Stack: link path, identifier.
Function SetShortcutAppId
  Exch $R0
  Exch
  Exch $R1
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  Push $9
  StrCpy $8 0 ; 1 once the link object has kept the ID

  !insertmacro ComHlpr_CreateInProcInstance ${CLSID_ShellLink} ${IID_IShellLink} r0 ""
  ${If} $0 P<> 0
    ${IUnknown::QueryInterface} $0 '("${IID_IPersistFile}",.r1)'
    ${If} $1 P<> 0
      ${IPersistFile::Load} $1 '("$R0",${STGM_READWRITE}).r2'
      ${IUnknown::QueryInterface} $0 '("${IID_IPropertyStore}",.r3)'
      ${If} $2 = 0
      ${AndIf} $3 P<> 0
        System::Call '*${SYSSTRUCT_PROPERTYKEY}(${PKEY_AppUserModel_ID})p.r4'
        System::Call 'SHLWAPI::SHStrDupW(w "$R1",*p.r6)i.r2'
        ${If} $2 = 0
          System::Call '*${APP_ID_PROPVARIANT}(${VT_LPWSTR},,r6,)p.r5'
          ${IPropertyStore::SetValue} $3 '($4,$5).r2'
          System::Call 'OLE32::PropVariantClear(pr5)'
          ${If} $2 = 0
            ${IPropertyStore::Commit} $3 '().r2'
          ${EndIf}
          ; Read back: a shell that only pretends to store properties
          ; fails here.
          ${If} $2 = 0
            ${IPropertyStore::GetValue} $3 '($4,$5).r2'
            System::Call '*$5${APP_ID_PROPVARIANT}(.r6,,.r7,)'
            ${If} $2 = 0
            ${AndIf} $6 = ${VT_LPWSTR}
            ${AndIf} $7 P<> 0
              System::Call 'KERNEL32::lstrcpynW(w.r6,pr7,i${NSIS_MAX_STRLEN})'
              ${If} $6 == $R1
                ${IPersistFile::Save} $1 '("$R0",1).r2'
                ${If} $2 = 0
                  StrCpy $8 1
                ${EndIf}
              ${EndIf}
            ${EndIf}
            System::Call 'OLE32::PropVariantClear(pr5)'
          ${EndIf}
          System::Free $5
        ${EndIf}
        System::Free $4
      ${EndIf}
      !insertmacro ComHlpr_SafeRelease $3
      ${IUnknown::Release} $1 ""
    ${EndIf}
    ${IUnknown::Release} $0 ""
  ${EndIf}

  ${If} $8 = 0
    Call AppendAppIdBlock
  ${EndIf}

  Pop $9
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  Pop $R0
  Pop $R1
FunctionEnd

; $R0 link path, $R1 identifier; uses $0 to $9. Writes nothing unless the
; file ends with the link format's terminal block (four zero bytes).
Function AppendAppIdBlock
  FileOpen $0 "$R0" a
  ${If} $0 == ""
    Return
  ${EndIf}
  FileSeek $0 -4 END
  StrCpy $2 0
  ${For} $3 1 4
    FileReadByte $0 $1
    IntOp $2 $2 | $1
  ${Next}
  ${If} $2 <> 0
    FileClose $0
    Return
  ${EndIf}
  FileSeek $0 -4 END

  ; The string: its length in characters with the closing NUL, its bytes
  ; padded to a multiple of four.
  StrLen $3 $R1
  IntOp $3 $3 + 1
  IntOp $4 $3 * 2
  IntOp $5 $4 + 3
  IntOp $5 $5 & 0xFFFFFFFC
  IntOp $6 $5 - $4            ; padding bytes
  IntOp $7 $5 + 17            ; the value: size, id, reserved byte, type, padding, length, string
  IntOp $2 $7 + 28            ; the storage: size, version, format ID, the value, its terminator
  IntOp $1 $2 + 12            ; the data block: size, signature, the storage, its terminator

  !insertmacro WriteDword $0 $1
  !insertmacro WriteDword $0 0xA0000009 ; PropertyStoreDataBlock
  !insertmacro WriteDword $0 $2
  !insertmacro WriteDword $0 0x53505331 ; "1SPS"
  ; Format ID {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, as stored.
  !insertmacro WriteDword $0 0x9F4C2855
  FileWriteWord $0 0x9F79
  FileWriteWord $0 0x4B39
  FileWriteByte $0 0xA8
  FileWriteByte $0 0xD0
  FileWriteByte $0 0xE1
  FileWriteByte $0 0xD4
  FileWriteByte $0 0x2D
  FileWriteByte $0 0xE1
  FileWriteByte $0 0xD5
  FileWriteByte $0 0xF3
  !insertmacro WriteDword $0 $7
  !insertmacro WriteDword $0 5          ; System.AppUserModel.ID
  FileWriteByte $0 0
  FileWriteWord $0 ${VT_LPWSTR}
  FileWriteWord $0 0
  !insertmacro WriteDword $0 $3
  FileWriteUTF16LE $0 $R1
  FileWriteWord $0 0
  ${While} $6 > 0
    FileWriteByte $0 0
    IntOp $6 $6 - 1
  ${EndWhile}
  !insertmacro WriteDword $0 0          ; end of the storage's values
  !insertmacro WriteDword $0 0          ; end of the property store
  !insertmacro WriteDword $0 0          ; terminal block
  FileClose $0
FunctionEnd

/*
 * Maps each result code of SfxResult.h to a short English text; any other number, 1003 among them,
 * gets "unknown result", so callers never receive a null pointer.
 */
#include "SfxResult.h"

const char* SfxResultText(int code)
{
    switch (code) {
    case SFX_OK: return "success";
    case SFX_ERR_OPEN_SELF: return "cannot open the archive file";
    case SFX_ERR_NO_MAGIC: return "no archive (the trailer magic is missing)";
    case SFX_ERR_EMPTY: return "the archive holds no entries";
    case SFX_ERR_CREATE_OUTPUT: return "cannot create an output file";
    case SFX_ERR_REOPEN_SELF: return "cannot reopen the archive file";
    case SFX_ERR_DAMAGED: return "the archive is damaged";
    case SFX_ERR_FILE_IO: return "a file could not be read or written whole";
    case SFX_ERR_BAD_FOLDER: return "cannot install into this folder";
    // 260 is MAX_PATH, the limit SFX_ERR_PATH_TOO_LONG refers to.
    case SFX_ERR_PATH_TOO_LONG: return "a path of the installation would reach 260 characters";
    case SFX_ERR_NO_SPACE: return "not enough free disk space";
    case SFX_ERR_IN_USE: return "a file to be replaced is in use";
    case SFX_ERR_CANCELLED: return "interrupted";
    default: return "unknown result";
    }
}

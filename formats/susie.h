/* The Susie import-filter interface as modules for this system export it: shared libraries
 * named *.spi exporting GetPluginInfo, IsSupported, GetPictureInfo, GetPicture and, optionally,
 * ConfigurationDlg with the C calling convention. GetPicture hands over two memory blocks, a
 * bitmap info header with its colour table and the bitmap bits, as SusieBlock handles; the
 * receiver locks, sizes and frees them with the functions below, and a block is freed by the
 * allocator of the module that made it.
 *
 * A module needs this header only. It is C and C++. */
#ifndef QUOVEX_FORMATS_SUSIE_H
#define QUOVEX_FORMATS_SUSIE_H

#include <stdint.h>
#include <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of GetPicture and ConfigurationDlg. */
#define SUSIE_OK 0
#define SUSIE_NOT_IMPLEMENTED (-1)
#define SUSIE_CANCELLED 1
#define SUSIE_UNKNOWN_FORMAT 2
#define SUSIE_DAMAGED 3
#define SUSIE_NO_MEMORY 4
#define SUSIE_MEMORY_ERROR 5
#define SUSIE_READ_ERROR 6
#define SUSIE_RESERVED 7
#define SUSIE_INTERNAL_ERROR 8

/* Bytes of the file head that IsSupported receives. */
#define SUSIE_HEADER_SIZE 2048

/* A memory block handed from a module to the host. */
typedef struct SusieBlock {
  uint64_t size;
  void* data;
  void (*Release)(struct SusieBlock* block); /* frees the block and its data */
} SusieBlock;
typedef SusieBlock* SusieHandle;

static inline void* SusieLock(SusieHandle h) { return h ? h->data : NULL; }
static inline void SusieUnlock(SusieHandle h) { (void)h; }
static inline uint64_t SusieSize(SusieHandle h) { return h ? h->size : 0; }
static inline void SusieFree(SusieHandle h) {
  if (h && h->Release) h->Release(h);
}

static inline void SusieReleaseMalloced(SusieBlock* block) { free(block); }
/* A block of `size` zero bytes in one allocation with its record; null without memory. */
static inline SusieHandle SusieAlloc(uint64_t size) {
  if (size > (uint64_t)SIZE_MAX - sizeof(SusieBlock)) return NULL;
  SusieBlock* b = (SusieBlock*)calloc(1, sizeof(SusieBlock) + (size_t)size);
  if (!b) return NULL;
  b->size = size;
  b->data = b + 1;
  b->Release = SusieReleaseMalloced;
  return b;
}

/* Progress: nonzero asks the module to stop (it then returns SUSIE_CANCELLED). */
typedef int (*SusieProgressFn)(int current, int total, intptr_t user);

typedef struct SusiePictureInfo {
  int32_t left, top;
  int32_t width, height;
  uint16_t xDensity, yDensity;
  int16_t colourDepth;
  SusieHandle text;
} SusiePictureInfo;

/* info 0: the interface version text ("00IN" for an import filter); 1: the about text;
 * 2k + 2: the patterns of format k; 2k + 3: its description. Returns the characters written,
 * 0 when there is no such info. */
typedef int (*SusieGetPluginInfoFn)(int info, char* buffer, int length);
/* `header` points at the first SUSIE_HEADER_SIZE bytes of the file (zero past its end). */
typedef int (*SusieIsSupportedFn)(const char* fileName, const void* header);
typedef int (*SusieGetPictureInfoFn)(const char* fileName, intptr_t offset, unsigned int flag,
                                     SusiePictureInfo* info);
/* flag 0: `fileName` names a file, read from `offset`. */
typedef int (*SusieGetPictureFn)(const char* fileName, intptr_t offset, unsigned int flag, SusieHandle* info,
                                 SusieHandle* bits, SusieProgressFn progress, intptr_t user);
/* fnc 0: about box, 1: settings dialog; `parent` is the host's window. */
typedef int (*SusieConfigurationDlgFn)(void* parent, int fnc);

#ifdef __cplusplus
}
#endif

#endif /* QUOVEX_FORMATS_SUSIE_H */

/* ifppm: a small Susie import module that reads binary portable pixmaps (P6, at most 255 per
 * sample) and hands them over as a 24-bit bottom-up device-independent bitmap. It is the
 * sample of the interface in formats/susie.h and the module the adapter is tested through.
 *
 * Built with SPI_TEST_HOOKS it also answers to the environment and to "#spi ..." comments in
 * a file's header, so that tests can make it misbehave in the ways the host must survive. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "formats/susie.h"

/* Gives the exported entry points default visibility, so they appear in the module's dynamic
   symbol table. */
#define SPI_EXPORT __attribute__((visibility("default")))

#ifdef SPI_TEST_HOOKS
/* These count ConfigurationDlg calls and keep the last fnc it received. A value of -1 means it has
   not been called. */
static int g_configureCalls;
static int g_lastConfigure = -1;
SPI_EXPORT int SpiTestConfigureCalls(void) { return g_configureCalls; }
SPI_EXPORT int SpiTestLastConfigure(void) { return g_lastConfigure; }
#endif

/* Copies at most length - 1 characters, always terminates the buffer and returns the count copied,
   or 0 without a buffer. Example: "Portable pixmap" into 8 bytes gives "Portabl" and returns 7. */
static int CopyText(const char* text, char* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  const int n = (int)strlen(text) < length - 1 ? (int)strlen(text) : length - 1;
  memcpy(buffer, text, (size_t)n);
  buffer[n] = '\0';
  return n;
}

static const char* Info(int info) {
#ifdef SPI_TEST_HOOKS
  /* SPI_TEST_KIND replaces the version text; SPI_TEST_FORMATS=3 lists three formats,
   * SPI_TEST_FORMATS=bad one whose pattern has no extension. */
  const char* kind = getenv("SPI_TEST_KIND");
  /* The three-format list answers indices 0 and 1, with pattern and name pairs at 2..7. Any other
     index gives NULL. */
  const char* formats = getenv("SPI_TEST_FORMATS");
  if (info == 0 && kind) return kind;
  if (formats && strcmp(formats, "3") == 0) {
    static const char* const kThree[] = {"*.ppm;*.pnm", "Portable|pixmap", "*.bmp",
                                         "Bitmap",      "*.xyz",           "Other"};
    return info >= 2 && info < 8 ? kThree[info - 2] : info == 1 ? "three formats" : info == 0 ? "00IN" : NULL;
  }
  /* With "bad", only the first pattern changes, to "*". */
  if (formats && strcmp(formats, "bad") == 0 && info == 2) return "*";
#endif
  /* Index 0 is the version text and 1 the description, followed by pattern and name pairs. NULL
     ends the list, and GetPluginInfo turns it into 0. */
  switch (info) {
    case 0: return "00IN";
    case 1: return "ifppm: binary portable pixmaps (P6)";
    case 2: return "*.ppm;*.pnm";
    case 3: return "Portable pixmap";
    default: return NULL;
  }
}

SPI_EXPORT int GetPluginInfo(int info, char* buffer, int length) {
  const char* text = Info(info);
  return text ? CopyText(text, buffer, length) : 0;
}

/* Only the first three bytes are checked: "P6" followed by white space or the start of a comment. */
SPI_EXPORT int IsSupported(const char* fileName, const void* header) {
  (void)fileName;
  const unsigned char* h = (const unsigned char*)header;
  return h && h[0] == 'P' && h[1] == '6' &&
         (h[2] == ' ' || h[2] == '\n' || h[2] == '\r' || h[2] == '\t' || h[2] == '#');
}

#ifndef SPI_NO_PICTURE_INFO
/* When compiled in, it is exported but always returns SUSIE_NOT_IMPLEMENTED. */
SPI_EXPORT int GetPictureInfo(const char* fileName, intptr_t offset, unsigned int flag,
                              SusiePictureInfo* info) {
  (void)fileName, (void)offset, (void)flag, (void)info;
  return SUSIE_NOT_IMPLEMENTED;
}
#endif

#ifndef SPI_NO_CONFIGURATION
SPI_EXPORT int ConfigurationDlg(void* parent, int fnc) {
  (void)parent;
#ifdef SPI_TEST_HOOKS
  ++g_configureCalls;
  g_lastConfigure = fnc;
  /* The variable's number becomes the result, letting tests choose any return code. */
  if (getenv("SPI_TEST_CONFIGURE_RC")) return atoi(getenv("SPI_TEST_CONFIGURE_RC"));
#else
  (void)fnc;
#endif
  return SUSIE_OK;
}
#endif

/* The header of a pixmap: its numbers, the test hooks named in its comments, and where the
 * samples start. */
typedef struct Pixmap {
  /* Data is the file offset of the first sample byte. */
  long width, height, maxval;
  long data;
  /* Each hook is non-zero when a header comment named it. */
  int hookRc, hookEmpty, hookShortInfo, hookBigProgress;
} Pixmap;

static int ReadHeader(FILE* f, Pixmap* p) {
  long values[3];
  int n = 0;
  /* Zeroing first leaves every hook off unless a comment sets it. */
  memset(p, 0, sizeof(*p));
  if (fgetc(f) != 'P' || fgetc(f) != '6') return SUSIE_UNKNOWN_FORMAT;
  int c = fgetc(f);
  /* Comments may come before or between the three numbers. Each runs to the end of its line, and
     only its first 127 characters are kept. */
  while (n < 3) {
    if (c == '#') {
      char line[128];
      int len = 0;
      while ((c = fgetc(f)) != EOF && c != '\n')
        if (len < (int)sizeof(line) - 1) line[len++] = (char)c;
      line[len] = '\0';
#ifdef SPI_TEST_HOOKS
      if (strncmp(line, "spi rc ", 7) == 0) p->hookRc = atoi(line + 7);
      if (strcmp(line, "spi empty") == 0) p->hookEmpty = 1;
      if (strcmp(line, "spi short-info") == 0) p->hookShortInfo = 1;
      if (strcmp(line, "spi big-progress") == 0) p->hookBigProgress = 1;
#endif
      /* c now holds the newline that ended the comment, which the white-space branch skips. At
         EOF, the digit test below returns SUSIE_DAMAGED. */
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      c = fgetc(f);
      continue;
    }
    if (c < '0' || c > '9') return SUSIE_DAMAGED;
    long v = 0;
    while (c >= '0' && c <= '9') {
      /* Checking before each new digit keeps v at most 1000000009, which fits even a 32-bit long. */
      if (v > 100000000) return SUSIE_DAMAGED;
      v = v * 10 + (c - '0');
      c = fgetc(f);
    }
    values[n++] = v;
  }
  /* One white-space character ends the header. */
  if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return SUSIE_DAMAGED;
  p->width = values[0];
  p->height = values[1];
  p->maxval = values[2];
  if (p->width <= 0 || p->height <= 0 || p->maxval <= 0 || p->maxval > 255) return SUSIE_DAMAGED;
  /* Example: 30000 x 30000 is accepted and needs 2.7e9 sample bytes, which the size check below
     computes in unsigned long long. */
  if (p->width > 30000 || p->height > 30000) return SUSIE_DAMAGED;
  p->data = ftell(f);
  /* The samples must all be there before anything is allocated for them. */
  if (p->data < 0 || fseek(f, 0, SEEK_END) != 0) return SUSIE_READ_ERROR;
  const long end = ftell(f);
  if (end < 0 || fseek(f, p->data, SEEK_SET) != 0) return SUSIE_READ_ERROR;
  /* Bytes after the samples are allowed, but too few samples make the file damaged before anything
     is allocated. */
  if ((unsigned long long)(end - p->data) < (unsigned long long)p->width * (unsigned long long)p->height * 3)
    return SUSIE_DAMAGED;
  return SUSIE_OK;
}

/* Writes v little-endian, four bytes from p. */
static void PutU32(unsigned char* p, unsigned long v) {
  p[0] = (unsigned char)v, p[1] = (unsigned char)(v >> 8), p[2] = (unsigned char)(v >> 16),
  p[3] = (unsigned char)(v >> 24);
}

static int Decode(FILE* f, const Pixmap* p, SusieHandle* info, SusieHandle* bits, SusieProgressFn progress,
                  intptr_t user) {
  /* Rows are padded to a multiple of four bytes. Example: width 5 needs 15 bytes, rounded up to
     16. */
  const unsigned long stride = ((unsigned long)p->width * 3 + 3) & ~3ul;
  unsigned char* row = (unsigned char*)malloc((size_t)p->width * 3);
  *info = SusieAlloc(p->hookShortInfo ? 8 : 40);
  *bits = SusieAlloc(p->hookEmpty ? 0 : stride * (unsigned long)p->height);
  if (!row || !*info || !*bits) {
    free(row);
    return SUSIE_NO_MEMORY;
  }
  /* The header gets its size, width, a positive height, 1 at offset 12, 24 at offset 14 and the
     image size at offset 20. Bytes not written here keep whatever SusieAlloc gave them. */
  unsigned char* h = (unsigned char*)SusieLock(*info);
  if (!p->hookShortInfo) {
    PutU32(h, 40);
    PutU32(h + 4, (unsigned long)p->width);
    PutU32(h + 8, (unsigned long)p->height);
    h[12] = 1;
    h[14] = 24;
    PutU32(h + 20, stride * (unsigned long)p->height);
  } else {
    PutU32(h, 40);
  }
  unsigned char* out = (unsigned char*)SusieLock(*bits);
  /* progress receives the row index and the height, and a non-zero return cancels. The handles are
     then freed by GetPicture. */
  for (long y = 0; y < p->height; ++y) {
    const int cancel = p->hookBigProgress ? progress && progress(2000000000, 2100000000, user)
                                          : progress && progress((int)y, (int)p->height, user);
    if (cancel) {
      free(row);
      return SUSIE_CANCELLED;
    }
    if (fread(row, 3, (size_t)p->width, f) != (size_t)p->width) {
      free(row);
      return SUSIE_DAMAGED;
    }
    if (p->hookEmpty) continue;
    /* File row y goes to bitmap row height - 1 - y, so the last file row comes first. */
    unsigned char* d = out + (unsigned long)(p->height - 1 - y) * stride;
    /* RGB samples are written in BGR order. Example: with maxval 15, a sample of 15 becomes (3825
       + 7) / 15 = 255 and a sample of 1 becomes 262 / 15 = 17. */
    for (long x = 0; x < p->width; ++x) {
      /* Samples of a smaller range are scaled to 0..255. */
      for (int k = 0; k < 3; ++k)
        d[x * 3 + 2 - k] = (unsigned char)((row[x * 3 + k] * 255 + p->maxval / 2) / p->maxval);
    }
  }
  free(row);
  /* A last call with the height twice reports completion, and its return value is ignored. */
  if (progress) progress((int)p->height, (int)p->height, user);
  return SUSIE_OK;
}

SPI_EXPORT int GetPicture(const char* fileName, intptr_t offset, unsigned int flag, SusieHandle* info,
                          SusieHandle* bits, SusieProgressFn progress, intptr_t user) {
  /* A request with any of the three low flag bits set gets SUSIE_NOT_IMPLEMENTED. */
  if (!fileName || !info || !bits || (flag & 7) != 0) return SUSIE_NOT_IMPLEMENTED;
  *info = NULL;
  *bits = NULL;
  FILE* f = fopen(fileName, "rb");
  if (!f) return SUSIE_READ_ERROR;
  Pixmap p;
  /* Reading starts at offset, and ReadHeader stores data as an absolute file position. */
  int rc = fseek(f, (long)offset, SEEK_SET) == 0 ? ReadHeader(f, &p) : SUSIE_READ_ERROR;
  /* A "#spi rc N" comment replaces success with N, so decoding never runs. */
  if (rc == SUSIE_OK && p.hookRc != 0) rc = p.hookRc;
  if (rc == SUSIE_OK) rc = Decode(f, &p, info, bits, progress, user);
  fclose(f);
  /* On any failure both handles are freed and set to NULL, so the caller receives no partial
     picture. */
  if (rc != SUSIE_OK) {
    SusieFree(*info);
    SusieFree(*bits);
    *info = *bits = NULL;
  }
  return rc;
}

// Placeholders of services whose real forms are still being written; each
// file that gives the real form removes its placeholders from here. None is
// left at present.

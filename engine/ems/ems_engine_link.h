// Makes the engine use the expanded-memory store (EmsStoreStart calls it).
#pragma once

void EmsStoreLinkToEngine();

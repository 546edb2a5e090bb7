// Doubly linked lists of untyped pointers.
//
// Every registry of the framework (open files, mounts, packs, threads,
// textures, widgets) is such a list. A list is the pointer to its first node
// and the empty list is null, so every function that may change the first
// node returns it. Nodes are tracked blocks; the data they point at belongs
// to the caller and is never released here.

#include "base/list.h"

#include "base/error.h"
#include "base/mem.h"

namespace {

SYS_List_t* NewNode(void* data) {
    if (!data) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    auto* node = (SYS_List_t*)SYS_MemGet(sizeof(SYS_List_t), "SYS_List_t");
    if (!node) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    node->data = data;
    return node;
}

} // namespace

SYS_List_t* SYS_ListAddFirst(SYS_List_t* list, void* data) {
    errClear();
    SYS_List_t* node = NewNode(data);
    if (!node) return nullptr;
    node->next = list;
    if (list) list->prev = node;
    return node;
}

SYS_List_t* SYS_ListAddLast(SYS_List_t* list, void* data) {
    errClear();
    SYS_List_t* node = NewNode(data);
    if (!node) return nullptr;
    if (!list) return node;
    SYS_List_t* last = list;
    while (last->next)
        last = last->next;
    last->next = node;
    node->prev = last;
    return list;
}

SYS_List_t* SYS_ListDelItem(SYS_List_t* list, void* data) {
    errClear();
    if (!list || !data) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    SYS_List_t* node = list;
    while (node && node->data != data)
        node = node->next;
    if (!node) return list;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    SYS_List_t* first = node == list ? node->next : list;
    SYS_MemFree(&node);
    return first;
}

int SYS_ListRemove(SYS_List_t* list) {
    errClear();
    if (!list) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    while (list) {
        SYS_List_t* next = list->next;
        SYS_MemFree(&list);
        list = next;
    }
    return 0;
}

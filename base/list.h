// Doubly linked lists of caller-owned data: the list is the pointer to its
// first node, and every change returns the list as it is afterwards.
#pragma once

// Doubly linked list node; a list is the pointer to its first node.
typedef struct SYS_List_s {
    void* data; // not owned by the list
    struct SYS_List_s* prev;
    struct SYS_List_s* next;
} SYS_List_t;

SYS_List_t* SYS_ListAddFirst(SYS_List_t* list, void* data);
SYS_List_t* SYS_ListAddLast(SYS_List_t* list, void* data);
SYS_List_t* SYS_ListDelItem(SYS_List_t* list, void* data);
int SYS_ListRemove(SYS_List_t* list);

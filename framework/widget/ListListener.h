#pragma once

namespace Sorvan {

class ListListener {
public:
    virtual ~ListListener() = default;
    virtual void ListClicked(int id, int index, int clickCount) { (void)id, (void)index, (void)clickCount; }
    virtual void ListClosed(int id) { (void)id; }
    virtual void ListHiliteChanged(int id, int oldIndex, int newIndex) {
        (void)id, (void)oldIndex, (void)newIndex;
    }
};

} // namespace Sorvan

// The sockets attached to each tmux session, so that each of them can be told how many there are.
export function createAttachments() {
  const bySession = new Map(); // tmux session id -> Set of members

  function members(id) {
    return [...(bySession.get(id) || [])];
  }

  return {
    add(id, member) {
      if (!bySession.has(id)) bySession.set(id, new Set());
      bySession.get(id).add(member);
      return members(id);
    },
    remove(id, member) {
      const set = bySession.get(id);
      if (!set) return [];
      set.delete(member);
      if (set.size === 0) bySession.delete(id);
      return members(id);
    },
  };
}

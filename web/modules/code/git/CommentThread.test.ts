import { describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { Quasar } from 'quasar';
import type { CodeComment } from '../types';
import CommentThread from './CommentThread.vue';

const comment = (id: string, body: string, parentId?: string): CodeComment => ({
  id,
  author: 'Ada',
  body,
  createdAt: new Date().toISOString(),
  ...(parentId ? { parentId } : {}),
});
const COMMENTS = [comment('c1', 'First'), comment('r1', 'Reply one', 'c1'), comment('c2', 'Second')];

function mountThread(props: Record<string, unknown> = {}) {
  return mount(CommentThread, { props: { comments: COMMENTS, editingId: null, ...props }, global: { plugins: [Quasar] } });
}

async function write(wrapper: ReturnType<typeof mountThread>, text: string): Promise<void> {
  const area = wrapper.get('textarea');
  await area.setValue(text);
  await area.trigger('keydown', { key: 'Enter', ctrlKey: true });
  await flushPromises();
}

describe('CommentThread', () => {
  it('shows replies below their comment, without a Reply button', () => {
    const wrapper = mountThread();
    const items = wrapper.findAll('.comment-item');
    expect(items.map((i) => i.attributes('data-comment'))).toEqual(['c1', 'r1', 'c2']);
    expect(wrapper.find('.comment-thread__replies [data-comment="r1"]').exists()).toBe(true);
    expect(items[1]!.findAll('button').map((b) => b.text())).toEqual(['Edit', 'Delete']);
    expect(items[0]!.findAll('button').map((b) => b.text())).toEqual(['Reply', 'Edit', 'Delete']);
  });

  it('raises edit and delete with the comment id, and save-edit with id and text', async () => {
    const onSaveEdit = vi.fn();
    const wrapper = mountThread({ editingId: 'r1', onSaveEdit });
    await wrapper.get('[data-comment="c2"] .comment-item__action--delete').trigger('click');
    await wrapper.findAll('[data-comment="c1"] .comment-item__action')[1]!.trigger('click');
    expect(wrapper.emitted('delete')).toEqual([['c2']]);
    expect(wrapper.emitted('edit')).toEqual([['c1']]);
    expect((wrapper.get('[data-comment="r1"] textarea').element as HTMLTextAreaElement).value).toBe('Reply one');
    await write(wrapper, '  Better reply  ');
    expect(onSaveEdit).toHaveBeenCalledWith({ commentId: 'r1', body: 'Better reply' });
    await wrapper.get('[data-comment="r1"] textarea').trigger('keydown', { key: 'Escape' });
    expect(wrapper.emitted('cancel-edit')).toHaveLength(1);
  });

  it('opens one reply box, raises reply with the parent and the text, and gives the text back when it fails', async () => {
    const onReply = vi.fn().mockRejectedValueOnce(new Error('refused')).mockResolvedValue(undefined);
    const wrapper = mountThread({ onReply });
    await wrapper.get('[data-comment="c1"] .comment-item__action').trigger('click');
    await wrapper.get('[data-comment="c2"] .comment-item__action').trigger('click');
    expect(wrapper.findAll('textarea')).toHaveLength(1);
    expect(wrapper.get('textarea').attributes('placeholder')).toBe('Write a reply...');

    await write(wrapper, 'Agreed');
    expect(onReply).toHaveBeenLastCalledWith({ parentId: 'c2', body: 'Agreed' });
    expect((wrapper.get('textarea').element as HTMLTextAreaElement).value).toBe('Agreed');

    await write(wrapper, 'Agreed');
    expect(onReply).toHaveBeenCalledTimes(2);
    expect(wrapper.findAll('textarea')).toHaveLength(0);
  });
});
